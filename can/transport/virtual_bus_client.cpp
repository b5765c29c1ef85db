// Participant side of the virtual CAN bus, and the start of the hub program when none runs.
#include "can/transport/virtual_bus_client.h"
#include "can/transport/vbus_wire.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace kiv::can {

namespace {

std::mutex gDefaultMutex;
std::string gDefaultHub = "127.0.0.1:47101";
std::string gHubProgram;

// -1: not yet read from the environment.
std::atomic<int> gPollUs{-1};

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t nowMs() { return nowNs() / 1000000; }

constexpr int64_t msToNs(int ms) { return int64_t(ms) * 1000000; }

// Waits for events on fd until the monotonic deadline; 0 when it has passed.
int pollUntil(int fd, short events, int64_t deadlineNs)
{
    const int64_t left = deadlineNs - nowNs();
    if (left <= 0)
        return 0;
    pollfd p{fd, events, 0};
    const timespec ts{time_t(left / 1000000000), long(left % 1000000000)};
    return ::ppoll(&p, 1, &ts, nullptr);
}

bool splitAddress(const std::string& address, sockaddr_in& out)
{
    const auto colon = address.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = address.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(address.c_str() + colon + 1, &end, 10);
    if (!end || *end || port <= 0 || port > 65535)
        return false;
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(uint16_t(port));
    return inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1;
}

// Connects within timeoutMs; the socket is non-blocking afterwards. -1 with errno set.
int connectTo(const sockaddr_in& a, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) != 1) {
            ::close(fd);
            errno = ETIMEDOUT;
            return -1;
        }
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            ::close(fd);
            errno = err;
            return -1;
        }
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// The hub program beside this code's module, else beside the running program.
QString hubProgram()
{
    {
        std::lock_guard lock(gDefaultMutex);
        if (!gHubProgram.empty())
            return QString::fromStdString(gHubProgram);
    }
    QStringList dirs;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&hubProgram), &info) && info.dli_fname)
        dirs << QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
    dirs << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    for (const QString& dir : dirs) {
        const QString p = dir + QStringLiteral("/kiv-canhub");
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return {};
}

bool isLoopback(const sockaddr_in& a) { return (ntohl(a.sin_addr.s_addr) >> 24) == 127; }

// Reads one message within timeoutMs into body; false on time-out or a closed socket.
bool readMessage(int fd, std::string& buf, std::string& body, int timeoutMs)
{
    const int64_t end = nowNs() + msToNs(timeoutMs);
    for (;;) {
        if (buf.size() >= 2) {
            const uint16_t len = wire::getU16(reinterpret_cast<const uint8_t*>(buf.data()));
            if (buf.size() >= size_t(2 + len)) {
                body = buf.substr(2, len);
                buf.erase(0, 2 + size_t(len));
                return true;
            }
        }
        if (nowNs() >= end)
            return false;
        if (pollUntil(fd, POLLIN, end) <= 0)
            continue;
        char tmp[4096];
        const ssize_t r = ::recv(fd, tmp, sizeof tmp, 0);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (r > 0)
            buf.append(tmp, size_t(r));
    }
}

} // namespace

VirtualBusClient::~VirtualBusClient() { close(); }

std::string VirtualBusClient::hubAddress()
{
    if (const char* env = std::getenv("KIV_CANHUB"); env && *env)
        return env;
    std::lock_guard lock(gDefaultMutex);
    return gDefaultHub;
}

namespace {
// Connects to the hub, starting the hub program when none answers on 127.0.0.1; -1 with
// error set.
int connectOrStartHub(const sockaddr_in& a, const std::string& hub, std::string& error)
{
    int fd = connectTo(a, 1000);
    if (fd < 0 && errno == ECONNREFUSED && isLoopback(a)) {
        const QString program = hubProgram();
        if (program.isEmpty()) {
            error = "virtual CAN bus: no hub answers at " + hub + " and the program kiv-canhub was not found";
            return -1;
        }
        QProcess hubProcess;
        hubProcess.setProgram(program);
        hubProcess.setArguments({QStringLiteral("--listen"), QString::fromStdString(hub),
                                 QStringLiteral("--exit-when-idle")});
        hubProcess.setStandardOutputFile(QProcess::nullDevice());
        if (!hubProcess.startDetached()) {
            error = "virtual CAN bus: no hub answers at " + hub + " and " + program.toStdString() +
                      " could not be started";
            return -1;
        }
        const int64_t end = nowMs() + 3000;
        while (fd < 0 && nowMs() < end) {
            ::usleep(10000);
            fd = connectTo(a, 500);
        }
        // a mistyped address must not look like a bus without modules
        if (fd >= 0) {
            std::fprintf(stderr, "no hub answered at %s; started an empty bus there\n", hub.c_str());
            std::fflush(stderr);
        }
    }
    if (fd < 0) {
        error = "virtual CAN bus: no hub answers at " + hub + " (" + std::strerror(errno) + ")";
        return -1;
    }
    return fd;
}

} // namespace

void VirtualBusClient::setDefaultHubAddress(const std::string& address)
{
    std::lock_guard lock(gDefaultMutex);
    gDefaultHub = address;
}

int VirtualBusClient::pollBeforeBlockUs()
{
    int us = gPollUs.load(std::memory_order_relaxed);
    if (us >= 0)
        return us;
    us = kDefaultPollUs;
    if (const char* env = std::getenv("KIV_VBUS_POLL_US"); env && *env) {
        char* end = nullptr;
        const long v = std::strtol(env, &end, 10);
        if (end && !*end && v >= 0)
            us = int(std::min<long>(v, 100000));
    }
    int expected = -1;
    gPollUs.compare_exchange_strong(expected, us);
    return gPollUs.load(std::memory_order_relaxed);
}

void VirtualBusClient::setPollBeforeBlockUs(int us)
{
    gPollUs.store(std::clamp(us, 0, 100000), std::memory_order_relaxed);
}

void VirtualBusClient::setHubProgram(const std::string& path)
{
    std::lock_guard lock(gDefaultMutex);
    gHubProgram = path;
}

bool VirtualBusClient::open(const std::string& bus, uint16_t code, const std::string& device,
                            const std::string& hubAddressIn)
{
    close();
    m_lost = false;
    m_unacked = false;
    m_otherRate = false;
    m_inFlight = 0;
    m_hopNs = 0;
    m_aheadAskedNs = wire::kDefaultAheadNs;
    m_aheadAskedAtNs = 0;
    m_error.clear();
    m_hub = hubAddressIn.empty() ? hubAddress() : hubAddressIn;
    sockaddr_in a{};
    if (!splitAddress(m_hub, a)) {
        m_error = "virtual CAN bus: hub address \"" + m_hub + "\" is not host:port";
        return false;
    }
    int fd = connectOrStartHub(a, m_hub, m_error);
    if (fd < 0)
        return false;
    std::string hello(1, char(wire::Hello));
    wire::putU16(hello, code);
    wire::putU32(hello, bitRateOfCode(code));
    wire::putStr(hello, bus);
    wire::putStr(hello, device);
    // Frames sent ahead carry a time of the hub's clock: only a hub on this machine.
    if (m_takesAhead && isLoopback(a))
        hello.push_back(char(wire::HelloTakesFramesAhead));
    std::string msg;
    wire::appendMessage(msg, hello);
    m_fd = fd;
    std::string body;
    std::string buf;
    if (!sendAll(msg) || !readMessage(fd, buf, body, 2000) || body.size() != 2 || uint8_t(body[0]) != wire::Welcome) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_error = "virtual CAN bus: the hub at " + m_hub + " did not accept the participant";
        return false;
    }
    if (uint8_t(body[1]) != wire::Joined) {
        ::close(m_fd);
        m_fd = -1;
        m_error = uint8_t(body[1]) == wire::DeviceBusy
                      ? "virtual CAN bus: device " + device + " is held by another participant"
                      : "virtual CAN bus: the hub refused to join bus " + bus;
        return false;
    }
    m_in = buf;
    m_code = code;
    m_bus = bus;
    return true;
}

void VirtualBusClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_in.clear();
    m_rx.clear();
    m_inFlight = 0;
}

void VirtualBusClient::markLost()
{
    m_lost = true;
    m_error = "virtual CAN bus: connection to the hub at " + m_hub + " lost";
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_inFlight = 0;
}

bool VirtualBusClient::sendAll(const std::string& bytes)
{
    size_t done = 0;
    const int64_t end = nowMs() + 1000;
    while (done < bytes.size()) {
        const ssize_t w = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (w > 0) {
            done += size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && nowMs() < end) {
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        return false;
    }
    return true;
}

void VirtualBusClient::drain()
{
    if (m_fd < 0)
        return;
    char buf[65536];
    for (;;) {
        const ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
        if (r > 0) {
            m_in.append(buf, size_t(r));
            if (size_t(r) < sizeof buf)
                break;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            wire::takeMessages(m_in, [&](const uint8_t* m, size_t n) { takeFrame(m, n); });
            markLost();
            return;
        }
        break;
    }
    wire::takeMessages(m_in, [&](const uint8_t* m, size_t n) {
        if (takeFrame(m, n)) {
            m_lastTrafficNs = nowNs();
        } else if (m[0] == wire::TxDone && n == 2) {
            if (m_inFlight > 0)
                --m_inFlight;
            m_unacked = m[1] != wire::TxAcknowledged;
        } else if (m[0] == wire::OtherRate) {
            m_otherRate = true;
        }
    });
}

bool VirtualBusClient::takeFrame(const uint8_t* m, size_t n)
{
    CanFrame f;
    if (m[0] == wire::Frame && wire::parseFrame(m, n, f)) {
        m_rx.push_back({f, 0});
        return true;
    }
    if (m[0] == wire::FrameAhead && n == wire::kFrameAheadBody && wire::parseFrame(m, wire::kFrameBody, f)) {
        int64_t end = int64_t(wire::getU64(m + wire::kFrameBody));
        const int64_t sent = int64_t(wire::getU64(m + wire::kFrameBody + 8));
        const int64_t now = nowNs();
        // a time far ahead is not of this machine's clock
        if (end - now > kLatestAheadNs || sent > now)
            end = 0;
        else if (m_sampleHop)
            learnHop(now - sent);
        m_rx.push_back({f, end});
        return true;
    }
    return false;
}

// How long a frame takes from the hub until this thread, woken, has it: the estimate
// rises at once and falls slowly, and the hub sends frames that long (and a little) ahead.
void VirtualBusClient::learnHop(int64_t hopNs)
{
    hopNs = std::min(hopNs, kLongestLeadNs);
    m_hopNs += hopNs > m_hopNs ? (hopNs - m_hopNs) / 8 : -((m_hopNs - hopNs) / 16);
    const int64_t ahead = std::clamp<int64_t>(m_hopNs + kAheadMarginNs, kAheadMarginNs, kLongestLeadNs);
    // a new lead is asked for when it differs by more than the margin, at most every
    // kAskEveryNs unless it must rise by more than a quarter
    const int64_t now = nowNs();
    const int64_t change = ahead - m_aheadAskedNs;
    if (std::abs(change) < kAheadMarginNs || m_fd < 0
        || (now - m_aheadAskedAtNs < kAskEveryNs && change < m_aheadAskedNs / 4))
        return;
    std::string body(1, char(wire::AheadBy));
    wire::putU32(body, uint32_t(ahead));
    std::string msg;
    wire::appendMessage(msg, body);
    if (::send(m_fd, msg.data(), msg.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(msg.size())) {
        m_aheadAskedNs = ahead;
        m_aheadAskedAtNs = now;
    }
}

bool VirtualBusClient::frontArrived() const
{
    return !m_rx.empty() && (m_rx.front().endNs == 0 || m_rx.front().endNs <= nowNs());
}

void VirtualBusClient::holdUntil(int64_t endNs)
{
    // The hub sends a frame only shortly before its end: too short a time to sleep, and a
    // yield on a busy machine could give the processor away for a whole time slice.
    while (nowNs() < endNs)
        __builtin_ia32_pause();
}

VirtualBusClient::SendResult VirtualBusClient::send(const CanFrame& frame) { return send(frame, 0); }

VirtualBusClient::SendResult VirtualBusClient::send(const CanFrame& frame, int64_t writtenNs)
{
    if (m_fd < 0)
        return m_lost ? SendResult::Lost : SendResult::NotOpen;
    // The hub's confirmations are taken by the next receive or wait; only a full send
    // window needs them now (a read here would come before the frame's stamp).
    if (m_inFlight >= kTxWindow) {
        drain();
        if (m_fd < 0)
            return SendResult::Lost;
    }
    if (m_inFlight >= kTxWindow)
        return SendResult::QueueFull;
    const int64_t now = nowNs();
    std::string msg;
    wire::appendMessage(msg, wire::stampedFrameBody(frame, writtenNs > 0 && writtenNs <= now ? writtenNs : now));
    if (!sendAll(msg)) {
        markLost();
        return SendResult::Lost;
    }
    ++m_inFlight;
    m_lastTrafficNs = nowNs();
    return SendResult::Sent;
}

bool VirtualBusClient::receive(CanFrame& frame)
{
    int64_t endNs = 0;
    return receive(frame, endNs);
}

bool VirtualBusClient::receive(CanFrame& frame, int64_t& endNs)
{
    if (m_rx.empty())
        drain();
    if (!frontArrived())
        return false;   // none, or the next is still on the bus
    frame = m_rx.front().frame;
    endNs = m_rx.front().endNs;
    m_rx.pop_front();
    return true;
}

bool VirtualBusClient::wait(int timeoutMs)
{
    if (frontArrived())
        return true;
    if (m_fd < 0 && m_rx.empty()) {
        if (timeoutMs > 0)   // nothing can arrive: wait as a blind sleep would
            ::usleep(useconds_t(timeoutMs) * 1000);
        return false;
    }
    // The whole time-out from now, to the nanosecond: a deadline on a millisecond
    // boundary would end the wait early and leave the caller sleeping blind.
    // What the socket holds already ends the poll at once.
    const int64_t end = nowNs() + msToNs(timeoutMs);
    for (;;) {
        if (!m_rx.empty()) {
            const int64_t at = m_rx.front().endNs;
            if (at > end) {
                // still on the bus when the time is up
                if (end > nowNs())
                    pollUntil(-1, POLLIN, end);
                return false;
            }
            holdUntil(at);
            return true;
        }
        if (m_fd < 0)
            return false;
        if (pollBriefly(end))
            continue;
        // The hub's confirmation of our own frame wakes this too: it is taken and the
        // wait goes on.
        const int r = pollUntil(m_fd, POLLIN, end);
        if (r == 0 || (r < 0 && errno != EINTR))
            return false;
        m_sampleHop = true;
        drain();
        m_sampleHop = false;
    }
}

// A frame that comes within a few microseconds is taken without blocking: a blocked
// thread's wake-up costs about as long.
bool VirtualBusClient::pollBriefly(int64_t deadlineNs)
{
    const int us = pollBeforeBlockUs();
    if (us <= 0 || nowNs() - m_lastTrafficNs > msToNs(kRecentTrafficMs))
        return false;
    const int64_t end = std::min(deadlineNs, nowNs() + int64_t(us) * 1000);
    while (m_fd >= 0) {
        drain();
        if (!m_rx.empty())
            return true;
        if (nowNs() >= end)
            break;
        sched_yield();
    }
    return false;
}

void VirtualBusClient::clearReceived()
{
    drain();
    // a frame still on the bus is not received yet
    while (frontArrived())
        m_rx.pop_front();
    m_otherRate = false;
}

bool VirtualBusClient::otherRateTraffic()
{
    drain();
    return m_otherRate;
}

bool VirtualBusClient::unacknowledged(int settleMs)
{
    const int64_t end = nowNs() + msToNs(settleMs);
    drain();
    while (m_inFlight > 0 && m_fd >= 0 && nowNs() < end) {
        pollUntil(m_fd, POLLIN, end);
        drain();
    }
    return m_unacked;
}

int VirtualBusClient::deviceHeld(const std::string& device, const std::string& hubAddressIn)
{
    sockaddr_in a{};
    if (!splitAddress(hubAddressIn.empty() ? hubAddress() : hubAddressIn, a))
        return -1;
    const int fd = connectTo(a, 500);
    if (fd < 0)
        return -1;
    std::string q(1, char(wire::Query));
    wire::putStr(q, device);
    std::string msg;
    wire::appendMessage(msg, q);
    int result = -1;
    if (::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) == ssize_t(msg.size())) {
        std::string buf, body;
        if (readMessage(fd, buf, body, 1000) && body.size() == 2 && uint8_t(body[0]) == wire::QueryReply)
            result = body[1] ? 1 : 0;
    }
    ::close(fd);
    return result;
}

int VirtualBusClient::call(const std::string& command, std::string& reply, const std::string& hubAddressIn)
{
    reply.clear();
    const std::string hub = hubAddressIn.empty() ? hubAddress() : hubAddressIn;
    sockaddr_in a{};
    if (!splitAddress(hub, a)) {
        reply = "hub address \"" + hub + "\" is not host:port";
        return -1;
    }
    std::string error;
    const int fd = connectOrStartHub(a, hub, error);
    if (fd < 0) {
        reply = error;
        return -1;
    }
    std::string q(1, char(wire::Call));
    q += command;
    std::string msg;
    wire::appendMessage(msg, q);
    int result = -1;
    if (::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) == ssize_t(msg.size())) {
        std::string buf, body;
        if (readMessage(fd, buf, body, 2000) && !body.empty() && uint8_t(body[0]) == wire::CallReply) {
            reply = body.substr(1);
            result = 0;
        } else {
            reply = "the hub at " + hub + " did not answer";
        }
    }
    ::close(fd);
    return result;
}

uint32_t VirtualBusClient::deviceBitRate(const std::string& device, const std::string& hubAddressIn)
{
    std::string reply;
    if (call("rate\t" + device, reply, hubAddressIn) != 0)
        return 0;
    return uint32_t(std::strtoul(reply.c_str(), nullptr, 10));
}

} // namespace kiv::can
