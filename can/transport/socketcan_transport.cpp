// SocketCAN channel: raw CAN socket bound to the interface, the interface brought to the
// opener's bit rate first (or refused when it runs at another one that may not be changed).
#include "can/transport/socketcan_transport.h"
#include "can/transport/socketcan_bittiming.h"
#include "can/transport/socketcan_link.h"
#include "can/transport/socketcan_lock.h"

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kiv::can {

namespace {
// How often a reader that finds nothing asks the kernel whether the link is still there.
constexpr auto kLinkCheckEvery = std::chrono::milliseconds(200);
// Room for the frames of a reader that looks only every tick or so: about half a second
// at the highest bit rate.
constexpr int kReceiveBuffer = 4 << 20;
// How long a send waits for the controller to free room in a full transmit queue before
// it says the queue is full.
constexpr auto kRoomWait = std::chrono::milliseconds(20);
} // namespace

SocketCanTransport::SocketCanTransport(std::string interfaceName) : m_if(std::move(interfaceName)) {}

SocketCanTransport::~SocketCanTransport() { close(); }

bool SocketCanTransport::available(std::string* why)
{
    const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0) {
        SocketCanFailure f;
        f.kind = SocketCanFault::NoSockets;
        f.err = errno;
        if (why)
            *why = socketCanFailureText(f);
        return false;
    }
    ::close(fd);
    return true;
}

bool SocketCanTransport::open(uint16_t code, const std::string&)
{
    close();
    m_lost = false;
    m_busError = false;
    m_dropped = 0;
    m_overruns = 0;
    m_written = m_confirmed = 0;
    m_error.clear();
    m_failure = SocketCanFailure{};
    m_failure.iface = m_if;
    if (!socketCanNameValid(m_if, nullptr)) {
        fail(SocketCanFault::NameInvalid, 0);
        return false;
    }
    {
        const int probe = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
        if (probe < 0) {
            fail(SocketCanFault::NoSockets, errno);
            return false;
        }
        ::close(probe);
    }
    m_index = ::if_nametoindex(m_if.c_str());
    if (m_index == 0) {
        fail(SocketCanFault::NotFound, errno);
        return false;
    }
    if (m_keepBitRate) {
        if (!socketCanLink(m_if).up) {
            fail(SocketCanFault::Down, 0);
            return false;
        }
    } else if (m_rateLock.takeAlone(m_if)) {
        if (!prepareSocketCanLink(m_if, code, m_failure, m_exactTiming)) {
            m_rateLock.release();
            m_error = socketCanFailureText(m_failure);
            return false;
        }
        m_rateLock.holdShared();
    } else {
        // another process of the program holds the interface: it keeps its rate
        m_rateLock.holdShared();
        if (!socketCanLinkServes(m_if, code, m_failure, m_exactTiming)) {
            if (m_failure.kind == SocketCanFault::None) {
                m_failure.kind = SocketCanFault::RateHeld;
                m_failure.holderPid = int(m_rateLock.holderPid());
                m_failure.holder = m_rateLock.holderName();
            }
            m_rateLock.release();
            m_error = socketCanFailureText(m_failure);
            return false;
        }
    }
    m_failure = SocketCanFailure{};
    m_failure.iface = m_if;
    m_index = ::if_nametoindex(m_if.c_str());
    m_fd = ::socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
    if (m_fd < 0) {
        fail(SocketCanFault::SocketFailed, errno);
        m_rateLock.release();
        return false;
    }
    // A larger receive buffer where the kernel allows it (beyond its limit only with the
    // right to configure the network), and the count of frames dropped for want of room.
    const int rcv = kReceiveBuffer;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &rcv, sizeof rcv) != 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one);
    // our own frames back once sent: a transmit queue that does not drain shows
    ::setsockopt(m_fd, SOL_CAN_RAW, CAN_RAW_RECV_OWN_MSGS, &one, sizeof one);
    // The smallest send buffer: the frames a controller has not sent yet stay charged to
    // the socket, so a full transmit queue shows as a socket without room that poll waits
    // on, before the interface's own queue overflows.
    const int snd = 0;
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &snd, sizeof snd);
    can_err_mask_t mask = CAN_ERR_ACK | CAN_ERR_BUSOFF | CAN_ERR_CRTL | CAN_ERR_PROT;
    ::setsockopt(m_fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &mask, sizeof mask);
    sockaddr_can addr{};
    addr.can_family = AF_CAN;
    addr.can_ifindex = int(m_index);
    if (m_index == 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        fail(SocketCanFault::SocketFailed, m_index ? errno : ENODEV);
        close();
        return false;
    }
    pendingError();
    m_nextLinkCheck = std::chrono::steady_clock::now() + kLinkCheckEvery;
    return true;
}

void SocketCanTransport::fail(SocketCanFault kind, int err)
{
    m_failure.kind = kind;
    m_failure.iface = m_if;
    m_failure.err = err;
    m_error = socketCanFailureText(m_failure);
}

bool SocketCanTransport::transmitStalled()
{
    // Frames of ours written and not yet seen on the bus (the kernel hands each one back once
    // the controller has sent it); the queue moves while they come back.
    if (m_fd < 0 || m_written == m_confirmed)
        return false;
    const auto now = std::chrono::steady_clock::now();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_queuedSince).count();
    if (waited < kStallMs)
        return false;
    m_failure.waitedMs = uint32_t(waited);
    fail(SocketCanFault::QueueFull, ENOBUFS);
    return true;
}

void SocketCanTransport::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_rateLock.release();
    m_busError = false;
    m_batchAt = m_batchCount = 0;
}

int SocketCanTransport::pendingError()
{
    int err = 0;
    socklen_t len = sizeof err;
    if (m_fd < 0 || ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return 0;
    return err;
}

bool SocketCanTransport::linkHealthy() const
{
    if (m_index == 0 || ::if_nametoindex(m_if.c_str()) != m_index)
        return false;
    const SocketCanLink l = socketCanLink(m_if);
    return l.present && l.up;
}

void SocketCanTransport::loseLink(int err)
{
    const bool present = ::if_nametoindex(m_if.c_str()) == m_index;
    if (err == 0)
        err = present ? ENETDOWN : ENODEV;
    m_lost = true;
    fail(present ? SocketCanFault::WentDown : SocketCanFault::Removed, err);
    close();
}

CanTransport::SendResult SocketCanTransport::send(const CanFrame& f)
{
    if (f.dlc > 8 || f.id > (f.extended ? CAN_EFF_MASK : CAN_SFF_MASK)) {
        m_error = "SocketCAN interface " + m_if + ": a frame of length " + std::to_string(f.dlc) + " and identifier " +
                  std::to_string(f.id) + " cannot be sent";
        return SendResult::Refused;
    }
    if (m_fd < 0)
        return m_lost ? SendResult::Lost : SendResult::NotOpen;
    // a queue that has not moved takes no more: the caller learns at once
    if (transmitStalled())
        return SendResult::QueueFull;
    can_frame cf{};
    cf.can_id = f.id | (f.extended ? CAN_EFF_FLAG : 0) | (f.remote ? CAN_RTR_FLAG : 0);
    cf.can_dlc = f.dlc;
    std::memcpy(cf.data, f.data, 8);
    const auto until = std::chrono::steady_clock::now() + kRoomWait;
    bool retried = false;
    for (;;) {
        if (::write(m_fd, &cf, sizeof cf) == ssize_t(sizeof cf)) {
            if (m_failure.kind == SocketCanFault::QueueFull)
                m_failure.kind = SocketCanFault::None;
            if (m_written == m_confirmed)
                m_queuedSince = std::chrono::steady_clock::now();
            ++m_written;
            return SendResult::Sent;
        }
        const int err = errno;
        const SendFailure how = classifySendError(err, !retried && linkHealthy());
        if (how == SendFailure::QueueFull) {
            if (!waitForRoom(err, until)) {
                // full for now; a queue that does not move at all is a failure of its own
                if (!transmitStalled())
                    m_error = "SocketCAN interface " + m_if + ": the transmit queue is full";
                return SendResult::QueueFull;
            }
        } else if (how == SendFailure::RetryOnce && !retried) {
            retried = true;
        } else {
            loseLink(how == SendFailure::Lost ? err : 0);
            return SendResult::Lost;
        }
    }
}

bool SocketCanTransport::waitForRoom(int err, std::chrono::steady_clock::time_point until)
{
    const auto now = std::chrono::steady_clock::now();
    if (now >= until)
        return false;
    if (err == ENOBUFS) {
        // the interface's queue holds other sockets' frames: nothing of ours to wait on
        ::usleep(100);
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    pollfd p{m_fd, POLLOUT, 0};
    return ::poll(&p, 1, int(left)) == 1;
}

// Reads what the socket holds, up to a batch, in one call; false when nothing was there.
bool SocketCanTransport::fill()
{
    m_batchAt = m_batchCount = 0;
    can_frame frames[kBatch];
    iovec iov[kBatch];
    mmsghdr msgs[kBatch];
    union Control {
        cmsghdr align;
        char bytes[CMSG_SPACE(sizeof(uint32_t))];
    } control[kBatch];
    while (m_fd >= 0) {
        std::memset(msgs, 0, sizeof msgs);
        for (int i = 0; i < kBatch; ++i) {
            iov[i] = {&frames[i], sizeof frames[i]};
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
            msgs[i].msg_hdr.msg_control = control[i].bytes;
            msgs[i].msg_hdr.msg_controllen = sizeof control[i].bytes;
        }
        const int n = ::recvmmsg(m_fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR)
                continue;
            if (err == EAGAIN || err == EWOULDBLOCK) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= m_nextLinkCheck) {
                    m_nextLinkCheck = now + kLinkCheckEvery;
                    // A link that went down and up since leaves its error pending: it is past.
                    if (!linkHealthy()) {
                        loseLink(pendingError());
                        return false;
                    }
                    pendingError();
                }
                transmitStalled();
                return false;
            }
            // The kernel's report of a link event; a link that is up again reads on.
            if (linkHealthy())
                continue;
            loseLink(err);
            return false;
        }
        for (int i = 0; i < n; ++i) {
            msghdr& h = msgs[i].msg_hdr;
            const uint32_t droppedBefore = m_dropped;
            for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
                    std::memcpy(&m_dropped, CMSG_DATA(c), sizeof m_dropped);
            // an own frame dropped on the way back cannot be counted: start counting anew
            if (m_dropped != droppedBefore)
                m_confirmed = m_written;
            if (h.msg_flags & MSG_CONFIRM) {
                // one of ours went out
                if (m_confirmed != m_written)
                    ++m_confirmed;
                m_queuedSince = std::chrono::steady_clock::now();
                continue;
            }
            if (msgs[i].msg_len != sizeof(can_frame))
                continue;
            Raw& r = m_batch[m_batchCount++];
            r.canId = frames[i].can_id;
            r.len = frames[i].can_dlc;
            std::memcpy(r.data, frames[i].data, 8);
        }
        if (m_batchCount > 0)
            return true;
    }
    return false;
}

bool SocketCanTransport::receive(CanFrame& f)
{
    while (m_fd >= 0) {
        if (m_batchAt == m_batchCount && !fill())
            return false;
        const Raw& cf = m_batch[m_batchAt++];
        if (cf.canId & CAN_ERR_FLAG) {
            const ErrorFrameMeaning m = classifyErrorFrame(cf.canId, cf.data);
            m_busError = m_busError || m.busError;
            m_overruns += m.overrun ? 1 : 0;
            continue;
        }
        f.extended = (cf.canId & CAN_EFF_FLAG) != 0;
        f.remote = (cf.canId & CAN_RTR_FLAG) != 0;
        f.id = cf.canId & (f.extended ? CAN_EFF_MASK : CAN_SFF_MASK);
        f.dlc = cf.len > 8 ? 8 : cf.len;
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
    if (m_batchAt < m_batchCount)
        return true;
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
}

void SocketCanTransport::clearReceived()
{
    CanFrame f;
    while (receive(f)) {
    }
    m_busError = false;
}

} // namespace kiv::can
