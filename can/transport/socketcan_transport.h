// A CAN channel on a Linux SocketCAN interface, where the kernel offers AF_CAN.
#pragma once

#include "can/transport/can_transport.h"

namespace kiv::can {

class SocketCanTransport : public CanTransport {
public:
    explicit SocketCanTransport(std::string interfaceName);
    ~SocketCanTransport() override;
    // Whether the kernel of this machine offers SocketCAN; the reason when not.
    static bool available(std::string* why);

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

private:
    std::string m_if, m_error;
    int m_fd = -1;
    bool m_lost = false;
    bool m_busError = false;
};

} // namespace kiv::can
