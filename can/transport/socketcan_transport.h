// A CAN channel on a Linux SocketCAN interface, where the kernel offers AF_CAN.
#pragma once

#include "can/transport/can_transport.h"
#include "can/transport/socketcan_bittiming.h"
#include "can/transport/socketcan_lock.h"

#include <chrono>
#include <cstdint>
#include <deque>

namespace kiv::can {

class SocketCanTransport : public CanTransport {
public:
    explicit SocketCanTransport(std::string interfaceName);
    ~SocketCanTransport() override;
    // Whether the kernel of this machine offers SocketCAN; the reason when not.
    static bool available(std::string* why);
    // Opens at whatever rate the interface runs (a peer that does not own the bus's rate);
    // the interface must be up.
    void setKeepBitRate(bool keep) { m_keepBitRate = keep; }
    // Opens with the word's own segments, not only its rate (the user's own word).
    void setExactTiming(bool exact) { m_exactTiming = exact; }

    // Fails with the reason for a name the kernel cannot take, a missing interface, an
    // interface that is down or at another bit rate that the program may not change.
    bool open(uint16_t bitTimingCode, const std::string& device) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    bool lost() const override { return m_lost; }
    SendResult send(const CanFrame& frame) override;
    bool receive(CanFrame& frame) override;
    bool wait(int timeoutMs) override;
    void clearReceived() override;
    bool busError() override { return m_busError; }
    // The controller's condition: bus-off (the kernel's state or its error frame, until the
    // restart), a bus error since the open or the last clearReceived, recovered (a bus error
    // before, and the controller restarted or back at error-active since), or sound.
    enum class BusCondition { Sound, Recovered, Error, BusOff };
    BusCondition busCondition();
    int deviceHeld(const std::string&) override { return -1; }
    const std::string& errorText() const override { return m_error; }
    // Frames the kernel dropped for want of room in this socket's receive buffer since
    // the open (the controller's own overruns are not among them).
    uint32_t receiveDropped() const { return m_dropped; }
    // The controller's overruns since the open (each one frame or more lost) and the
    // socket's drops.
    uint32_t framesLost() const override { return m_overruns + m_dropped; }
    // Why the last open, send or read failed (kind None when nothing failed since the open).
    const SocketCanFailure& failure() const { return m_failure; }
    // How long a send waits for a full transmit queue (the kernel refuses the frame) to take
    // frames again, at the interface's rate and queue length (drainWaitMs).
    uint32_t drainWait() const { return m_drainWaitMs; }

private:
    bool linkHealthy() const;
    void loseLink(int err);
    int pendingError();
    // Reads what the socket holds: data frames into m_queue, error frames and the echoes of
    // our own frames taken in on the way. true when something was read.
    bool collect();
    bool fill();
    void takeErrorFrame(uint32_t canId, const uint8_t data[8]);
    // A queue the kernel refuses frames for, and that has not moved for the drain wait: what
    // the controller says of it (bus-off, no acknowledgement) or a queue that does not drain.
    SendResult judgeFull();
    // Whether the controller is still bus-off (the kernel's state where it reports one).
    bool stillBusOff();
    void fail(SocketCanFault kind, int err);

    std::string m_if, m_error;
    int m_fd = -1;
    unsigned m_index = 0;
    bool m_lost = false;
    bool m_busError = false;
    bool m_busOff = false;
    // no acknowledgement reported since the last recovery or reset
    bool m_noAck = false;
    bool m_hadError = false, m_recovered = false;
    bool m_keepBitRate = false;
    bool m_exactTiming = false;
    std::chrono::steady_clock::time_point m_nextLinkCheck{};
    // Data frames read from the socket and not handed out yet; at most kHeld (the rest
    // waits in the socket).
    static constexpr int kBatch = 32;
    static constexpr size_t kHeld = 65536;
    struct Raw {
        uint32_t canId;
        uint8_t len;
        uint8_t data[8];
    };
    std::deque<Raw> m_queue;
    uint32_t m_dropped = 0;
    uint32_t m_overruns = 0;
    SocketCanFailure m_failure;
    // held while open unless the rate is kept: the rate is this program's
    SocketCanRateLock m_rateLock;
    // frames of ours written, and seen back from the bus; frames of this machine seen leaving
    // the interface (ours and other senders'): the queue moves while this grows
    uint64_t m_written = 0, m_confirmed = 0, m_moved = 0;
    uint32_t m_drainWaitMs = kMinDrainWaitMs;
    // judged as not draining, at this count of moved frames: a further send that the kernel
    // refuses fails at once while nothing moved
    bool m_stuck = false;
    uint64_t m_stuckAt = 0;
    // since when frames of ours wait unconfirmed while nothing left the interface
    std::chrono::steady_clock::time_point m_waitingSince{};
};

} // namespace kiv::can
