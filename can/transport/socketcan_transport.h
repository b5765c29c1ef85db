// A CAN channel on a Linux SocketCAN interface, where the kernel offers AF_CAN.
#pragma once

#include "can/transport/can_transport.h"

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

private:
    bool linkHealthy() const;
    void loseLink(int err);
    int pendingError();
    bool fill();
    bool waitForRoom(int err, std::chrono::steady_clock::time_point until);

    std::string m_if, m_error;
    int m_fd = -1;
    unsigned m_index = 0;
    bool m_lost = false;
    bool m_busError = false;
    bool m_keepBitRate = false;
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
};

} // namespace kiv::can
