// SocketCAN channel: raw CAN socket bound to the interface. The bit rate is the
// interface's own (set by the system's network configuration), not the opener's.
#include "can/transport/socketcan_transport.h"

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kiv::can {

SocketCanTransport::SocketCanTransport(std::string interfaceName) : m_if(std::move(interfaceName)) {}

SocketCanTransport::~SocketCanTransport() { close(); }

bool SocketCanTransport::available(std::string* why)
{
    const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0) {
        if (why)
            *why = std::string("SocketCAN is not available on this machine: the kernel offers no CAN sockets (") +
                   std::strerror(errno) + ")";
        return false;
    }
    ::close(fd);
    return true;
}

bool SocketCanTransport::open(uint16_t, const std::string&)
{
    close();
    m_lost = false;
    if (!available(&m_error))
        return false;
    m_fd = ::socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, m_if.c_str(), IFNAMSIZ - 1);
    if (m_fd < 0 || ::ioctl(m_fd, SIOCGIFINDEX, &ifr) < 0) {
        m_error = "SocketCAN interface " + m_if + " not found (" + std::strerror(errno) + ")";
        close();
        return false;
    }
    can_err_mask_t mask = CAN_ERR_ACK | CAN_ERR_BUSOFF | CAN_ERR_CRTL;
    setsockopt(m_fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &mask, sizeof mask);
    sockaddr_can addr{};
    addr.can_family = AF_CAN;
    addr.can_ifindex = ifr.ifr_ifindex;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        m_error = "SocketCAN interface " + m_if + ": " + std::strerror(errno);
        close();
        return false;
    }
    return true;
}

void SocketCanTransport::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

CanTransport::SendResult SocketCanTransport::send(const CanFrame& f)
{
    if (m_fd < 0)
        return m_lost ? SendResult::Lost : SendResult::NotOpen;
    can_frame cf{};
    cf.can_id = f.id | (f.extended ? CAN_EFF_FLAG : 0) | (f.remote ? CAN_RTR_FLAG : 0);
    cf.can_dlc = f.dlc;
    std::memcpy(cf.data, f.data, 8);
    if (::write(m_fd, &cf, sizeof cf) == ssize_t(sizeof cf))
        return SendResult::Sent;
    if (errno == ENOBUFS || errno == EAGAIN)
        return SendResult::QueueFull;
    m_lost = true;
    m_error = "SocketCAN interface " + m_if + ": " + std::strerror(errno);
    close();
    return SendResult::Lost;
}

bool SocketCanTransport::receive(CanFrame& f)
{
    while (m_fd >= 0) {
        can_frame cf{};
        const ssize_t r = ::read(m_fd, &cf, sizeof cf);
        if (r != ssize_t(sizeof cf))
            return false;
        if (cf.can_id & CAN_ERR_FLAG) {
            m_busError = true;
            continue;
        }
        m_busError = false;
        f.extended = (cf.can_id & CAN_EFF_FLAG) != 0;
        f.remote = (cf.can_id & CAN_RTR_FLAG) != 0;
        f.id = cf.can_id & (f.extended ? CAN_EFF_MASK : CAN_SFF_MASK);
        f.dlc = cf.can_dlc > 8 ? 8 : cf.can_dlc;
        std::memcpy(f.data, cf.data, 8);
        return true;
    }
    return false;
}

bool SocketCanTransport::wait(int timeoutMs)
{
    if (m_fd < 0) {
        if (timeoutMs > 0)
            ::usleep(useconds_t(timeoutMs) * 1000);
        return false;
    }
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
}

void SocketCanTransport::clearReceived()
{
    CanFrame f;
    while (receive(f)) {
    }
}

} // namespace kiv::can
