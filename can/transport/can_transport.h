// The one small interface every driver library talks to: a CAN channel on the virtual
// bus or on a SocketCAN interface, chosen by a transport name (make_transport.h).
#pragma once

#include "can/transport/can_frame.h"
#include <string>

namespace kiv::can {

class CanTransport {
public:
    // Refused: a frame no bus can carry (length above 8, identifier out of range); nothing
    // sent, the channel stays open.
    enum class SendResult { Sent, QueueFull, NotOpen, Lost, Refused };
    virtual ~CanTransport() = default;
    // Opens at the bit-timing code; device names the hardware only one user may hold.
    virtual bool open(uint16_t bitTimingCode, const std::string& device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool lost() const = 0;
    virtual SendResult send(const CanFrame& frame) = 0;
    virtual bool receive(CanFrame& frame) = 0;
    virtual bool wait(int timeoutMs) = 0;
    virtual void clearReceived() = 0;
    // The last frame sent was not acknowledged (no receiver at the bit rate), or frames at
    // another bit rate went over the bus since the open or the last clearReceived.
    virtual bool busError() = 0;
    // Frames lost since the open (receive overruns of the controller or the host); the bus
    // is not faulty for that.
    virtual uint32_t framesLost() const { return 0; }
    // Whether a device is held by another user: 1 held, 0 free, -1 unknown.
    virtual int deviceHeld(const std::string& device) = 0;
    virtual const std::string& errorText() const = 0;
};

} // namespace kiv::can
