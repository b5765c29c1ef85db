// A CAN channel on a Linux SocketCAN interface, where the kernel offers AF_CAN.
#pragma once

#include "can/transport/can_transport.h"
#include "can/transport/socketcan_bittiming.h"
#include "can/transport/socketcan_lock.h"

#include <chrono>
#include <cstdint>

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
    // Frames of ours waiting this long while the queue neither shrank nor took a frame count
    // as a transmit queue that does not drain.
    static constexpr int kStallMs = 150;

private:
    bool linkHealthy() const;
    void loseLink(int err);
    int pendingError();
    bool fill();
    bool waitForRoom(int err, std::chrono::steady_clock::time_point until);
    void fail(SocketCanFault kind, int err);
    // Whether frames of ours have waited in the transmit queue without moving since kStallMs.
    bool transmitStalled();

    std::string m_if, m_error;
    int m_fd = -1;
    unsigned m_index = 0;
    bool m_lost = false;
    bool m_busError = false;
    bool m_keepBitRate = false;
    bool m_exactTiming = false;
    std::chrono::steady_clock::time_point m_nextLinkCheck{};
    // Frames read from the socket in one call and not handed out yet.
    static constexpr int kBatch = 32;
    struct Raw {
        uint32_t canId;
        uint8_t len;
        uint8_t data[8];
    };
    Raw m_batch[kBatch];
    int m_batchAt = 0, m_batchCount = 0;
    uint32_t m_dropped = 0;
    uint32_t m_overruns = 0;
    SocketCanFailure m_failure;
    // held while open unless the rate is kept: the rate is this program's
    SocketCanRateLock m_rateLock;
    // frames of ours written, and seen back from the bus
    uint64_t m_written = 0, m_confirmed = 0;
    std::chrono::steady_clock::time_point m_queuedSince{};
};

} // namespace kiv::can
