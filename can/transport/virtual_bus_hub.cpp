// The virtual CAN bus hub: one poll loop over the listener and every participant.
#include "can/transport/virtual_bus_hub.h"
#include "can/transport/canapi2_hub_state.h"
#include "can/transport/vbus_wire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <time.h>
#include <vector>

namespace kiv::can {

// The hub's wake-up for its local links: an eventfd it polls, and the links waiting to join.
struct LocalLink::Wake {
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::mutex mutex;
    std::vector<std::shared_ptr<LocalLink>> joining;
    ~Wake()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void ring()
    {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(fd, &one, sizeof one);
    }
};

namespace {

// The wake-up of the hub whose thread this is: its own links' sends need no ringing.
thread_local const LocalLink::Wake* tHubThread = nullptr;
// While the hub runs a local server: the time that run was due (the end on the bus of the
// frames it was handed, or the time the server asked for), 0 otherwise. What the server
// sends in the run is stamped with it, so the hub thread's own lateness and the server's
// working time are not bus time.
thread_local int64_t tServeDueNs = 0;

constexpr int64_t kSpinNs = 100000;
// How long a paced frame's confirmation may wait for the next message to its sender (an
// answer sent ahead, usually): one wake-up of the sender per frame and answer, not two.
constexpr int64_t kHoldDoneNs = 2000000;
// The longest lead a participant that takes frames ahead gets (a frame queued later
// than its lead goes at once).
constexpr int64_t kLongestAheadNs = 1000000;
constexpr int64_t kMaxStampAgeNs = 2000000;
constexpr size_t kMaxQueuedOut = 8u * 1024u * 1024u;   // a participant that reads nothing loses frames

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

struct Conn {
    int fd = -1;
    uint64_t serial = 0;
    std::string in, out;
    bool joined = false;
    bool queried = false;   // a device query, not a participant
    bool dead = false;
    std::string bus, device;
    uint32_t bitRate = 0;
    std::shared_ptr<LocalLink> local;   // a participant of this process, no socket
    bool takesAhead = false;            // holds a frame sent ahead until its end on the bus
    int64_t aheadNs = wire::kDefaultAheadNs;
    std::string heldDone;               // confirmations that go with the next message
    int64_t heldDoneUntil = -1;         // when they go alone
};

struct Pending {
    int64_t deliverAt = 0;
    uint64_t sender = 0;
    uint32_t bitRate = 0;
    CanFrame frame;
    bool aheadDone = false;
    std::vector<uint64_t> aheadTo;   // participants that have the frame already
};

struct Bus {
    std::deque<Pending> pending;
    int64_t freeAt = 0;
    int64_t aheadNs = 0;   // the longest lead one of its participants asked for
};

} // namespace

struct VirtualBusHub::Impl {
    HubOptions opt;
    int listenFd = -1;
    int wakeRead = -1, wakeWrite = -1;
    uint16_t boundPort = 0;
    std::thread thread;
    std::atomic<bool> isRunning{false};
    std::atomic<int> participants{0};
    std::vector<Conn> conns;
    std::map<std::string, Bus> buses;
    CanApi2HubState canApi2;
    uint64_t nextSerial = 1;
    std::shared_ptr<LocalLink::Wake> wake = std::make_shared<LocalLink::Wake>();
    bool localWork = false;   // frames reached a local link since its servers last ran
    int64_t localWorkEndNs = 0; // the latest end on the bus of those frames (0: not paced)
    struct Server {
        LocalServer run;
        int64_t due = -1;
    };
    std::mutex serversMutex;   // held while servers run
    std::map<int, Server> servers;
    int nextServerId = 1;

    bool bind(const HubOptions& o, std::string* err)
    {
        opt = o;
        listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listenFd < 0) {
            if (err) *err = std::string("socket: ") + std::strerror(errno);
            return false;
        }
        int one = 1;
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(o.port);
        if (inet_pton(AF_INET, o.host.c_str(), &a.sin_addr) != 1) {
            if (err) *err = "not an IPv4 address: " + o.host;
            ::close(listenFd);
            listenFd = -1;
            return false;
        }
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd, 64) != 0) {
            if (err) *err = o.host + ":" + std::to_string(o.port) + ": " + std::strerror(errno);
            ::close(listenFd);
            listenFd = -1;
            return false;
        }
        socklen_t len = sizeof a;
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        boundPort = ntohs(a.sin_port);
        setNonBlocking(listenFd);
        int p[2];
        if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) {
            if (err) *err = std::string("pipe: ") + std::strerror(errno);
            ::close(listenFd);
            listenFd = -1;
            return false;
        }
        wakeRead = p[0];
        wakeWrite = p[1];
        return true;
    }

    Conn* bySerial(uint64_t s)
    {
        for (Conn& c : conns)
            if (c.serial == s && !c.dead)
                return &c;
        return nullptr;
    }

    void queue(Conn& c, const std::string& body)
    {
        if (c.dead || c.local)
            return;
        releaseDone(c);
        if (c.out.size() > kMaxQueuedOut && body[0] == wire::Frame)
            return;   // receive overrun: the frame is lost for this participant
        wire::appendMessage(c.out, body);
    }

    static void releaseDone(Conn& c)
    {
        c.out += c.heldDone;
        c.heldDone.clear();
        c.heldDoneUntil = -1;
    }

    static bool hears(const Conn& c, const Pending& p, const std::string& busName)
    {
        return !c.dead && c.joined && c.serial != p.sender && c.bus == busName && c.bitRate == p.bitRate;
    }

    // Sends the frame ahead of its end to the participants that hold it until then and
    // whose lead has come; done when every one of them has it.
    void sendAhead(Pending& p, const std::string& busName, int64_t now)
    {
        bool left = false;
        for (Conn& c : conns) {
            if (!c.takesAhead || c.local || !hears(c, p, busName)
                || std::find(p.aheadTo.begin(), p.aheadTo.end(), c.serial) != p.aheadTo.end())
                continue;
            if (p.deliverAt - c.aheadNs > now) {
                left = true;
                continue;
            }
            queue(c, wire::frameAheadBody(p.frame, p.deliverAt, nowNs()));
            flush(c);
            p.aheadTo.push_back(c.serial);
        }
        p.aheadDone = !left;
    }

    void sendAheadDue(int64_t now)
    {
        for (auto& [name, bus] : buses) {
            bus.aheadNs = 0;
            for (const Conn& c : conns)
                if (c.takesAhead && !c.dead && c.joined && c.bus == name)
                    bus.aheadNs = std::max(bus.aheadNs, c.aheadNs);
            for (Pending& p : bus.pending) {
                if (p.deliverAt - bus.aheadNs > now)
                    break;
                if (!p.aheadDone)
                    sendAhead(p, name, now);
            }
        }
    }

    void deliver(const Pending& p, const std::string& busName)
    {
        const std::string body = wire::frameBody(wire::Frame, p.frame);
        int receivers = 0;
        for (Conn& c : conns) {
            if (!hears(c, p, busName))
                continue;
            if (std::find(p.aheadTo.begin(), p.aheadTo.end(), c.serial) != p.aheadTo.end()) {
                ++receivers;
                continue;
            }
            if (c.local) {
                std::lock_guard lock(c.local->m_mutex);
                if (c.local->m_rx.size() < LocalLink::kWindow)   // else a receive overrun
                    c.local->m_rx.push_back(p.frame);
                localWork = true;
                localWorkEndNs = std::max(localWorkEndNs, p.deliverAt);
                ++receivers;
                continue;
            }
            queue(c, body);
            // The frame leaves before the sender's confirmation: on a paced bus a
            // receiver's answer would otherwise wait for that send too.
            flush(c);
            ++receivers;
        }
        // Participants at another bit rate see the frame as bus errors.
        if (p.bitRate != 0) {
            const std::string notice(1, char(wire::OtherRate));
            for (Conn& c : conns)
                if (!c.dead && c.joined && c.serial != p.sender && c.bus == busName && c.bitRate != 0
                    && c.bitRate != p.bitRate)
                    queue(c, notice);
        }
        if (Conn* s = bySerial(p.sender)) {
            std::string done;
            done.push_back(char(wire::TxDone));
            done.push_back(char(receivers > 0 ? 1 : 0));
            if (opt.pace && p.bitRate != 0 && s->takesAhead && !s->local && !s->dead) {
                wire::appendMessage(s->heldDone, done);
                if (s->heldDoneUntil < 0)
                    s->heldDoneUntil = nowNs() + kHoldDoneNs;
            } else {
                queue(*s, done);
            }
        }
    }

    void onFrame(Conn& c, const CanFrame& f, int64_t sentNs = -1)
    {
        Pending p;
        p.sender = c.serial;
        p.bitRate = c.bitRate;
        p.frame = f;
        if (!opt.pace || c.bitRate == 0) {
            deliver(p, c.bus);
            return;
        }
        Bus& bus = buses[c.bus];
        const int64_t start = busStartNs(bus.freeAt, nowNs(), sentNs);
        const int64_t duration = int64_t(frameBits(f)) * 1000000000 / int64_t(c.bitRate);
        bus.freeAt = start + duration;
        p.deliverAt = bus.freeAt;
        bus.pending.push_back(p);
    }

    void onMessage(Conn& c, const uint8_t* m, size_t n)
    {
        switch (m[0]) {
        case wire::Hello: {
            std::string reply(1, char(wire::Welcome));
            if (c.joined || n < 8) {
                reply.push_back(char(wire::BadHello));
                queue(c, reply);
                return;
            }
            const uint32_t rate = wire::getU32(m + 3);
            size_t pos = 7;
            const size_t busLen = m[pos++];
            if (pos + busLen + 1 > n) {
                reply.push_back(char(wire::BadHello));
                queue(c, reply);
                return;
            }
            std::string bus(reinterpret_cast<const char*>(m + pos), busLen);
            pos += busLen;
            const size_t devLen = m[pos++];
            if (pos + devLen > n) {
                reply.push_back(char(wire::BadHello));
                queue(c, reply);
                return;
            }
            std::string device(reinterpret_cast<const char*>(m + pos), devLen);
            const uint8_t flags = pos + devLen < n ? m[pos + devLen] : 0;
            if (!device.empty()) {
                for (Conn& o : conns) {
                    if (&o != &c && !o.dead && o.joined && o.device == device)
                        readFrom(o);   // a holder that has just let go is seen as gone
                    if (!o.dead && o.joined && o.device == device) {
                        reply.push_back(char(wire::DeviceBusy));
                        queue(c, reply);
                        return;
                    }
                }
            }
            c.joined = true;
            c.bus = bus;
            c.device = device;
            c.bitRate = rate;
            c.takesAhead = (flags & wire::HelloTakesFramesAhead) != 0;
            reply.push_back(char(wire::Joined));
            queue(c, reply);
            return;
        }
        case wire::Frame: {
            CanFrame f;
            if (c.joined && n == wire::kStampedFrameBody && wire::parseFrame(m, wire::kFrameBody, f)) {
                onFrame(c, f, int64_t(wire::getU64(m + wire::kFrameBody)));
            } else if (c.joined && wire::parseFrame(m, n, f)) {
                onFrame(c, f);
            } else if (c.joined && (n == wire::kFrameBody || n == wire::kStampedFrameBody)) {
                // A well-formed message whose frame no bus can carry: refused, the sender stays.
                std::string done(1, char(wire::TxDone));
                done.push_back(char(wire::TxRejected));
                queue(c, done);
            } else {
                c.dead = true;   // a participant that breaks the protocol is dropped
            }
            return;
        }
        case wire::AheadBy:
            if (n == 5)
                c.aheadNs = std::clamp<int64_t>(wire::getU32(m + 1), 0, kLongestAheadNs);
            return;
        case wire::Query: {
            bool held = false;
            if (n >= 2 && size_t(m[1]) + 2 <= n) {
                const std::string device(reinterpret_cast<const char*>(m + 2), m[1]);
                for (const Conn& o : conns)
                    if (!o.dead && o.joined && o.device == device)
                        held = true;
            }
            c.queried = true;
            std::string reply(1, char(wire::QueryReply));
            reply.push_back(char(held ? 1 : 0));
            queue(c, reply);
            return;
        }
        case wire::Call: {
            const std::string command(reinterpret_cast<const char*>(m + 1), n - 1);
            std::string reply(1, char(wire::CallReply));
            if (command.rfind("rate\t", 0) == 0) {
                // The bit rate of the participant holding a device (0 when none holds it).
                const std::string device = command.substr(5);
                uint32_t rate = 0;
                for (const Conn& o : conns)
                    if (!o.dead && o.joined && o.device == device)
                        rate = o.bitRate;
                reply += std::to_string(rate);
            } else {
                reply += canApi2.handle(command);
            }
            c.queried = true;
            queue(c, reply);
            return;
        }
        default:
            c.dead = true;
        }
    }

    void readFrom(Conn& c)
    {
        char buf[65536];
        for (;;) {
            const ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
            if (r > 0) {
                c.in.append(buf, size_t(r));
                if (size_t(r) < sizeof buf)
                    break;
                continue;
            }
            if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                c.dead = true;
            break;
        }
        wire::takeMessages(c.in, [&](const uint8_t* m, size_t n) {
            if (!c.dead)
                onMessage(c, m, n);
        });
    }

    void flush(Conn& c)
    {
        while (!c.out.empty() && !c.dead) {
            const ssize_t w = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (w > 0) {
                c.out.erase(0, size_t(w));
                continue;
            }
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (w < 0 && errno == EINTR)
                continue;
            c.dead = true;
        }
    }

    void acceptAll()
    {
        for (;;) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0)
                return;
            setNonBlocking(fd);
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Conn c;
            c.fd = fd;
            c.serial = nextSerial++;
            conns.push_back(std::move(c));
        }
    }

    // Links that asked to join become participants.
    void takeJoins()
    {
        std::vector<std::shared_ptr<LocalLink>> joining;
        {
            std::lock_guard lock(wake->mutex);
            joining.swap(wake->joining);
        }
        for (auto& link : joining) {
            Conn c;
            c.serial = nextSerial++;
            c.joined = true;
            c.bus = link->m_bus;
            c.bitRate = link->m_bitRate;
            c.local = std::move(link);
            conns.push_back(std::move(c));
        }
    }

    // What the local links sent enters the bus, in the order each sent it.
    void takeLocalSends()
    {
        std::vector<std::pair<CanFrame, int64_t>> sent;
        for (size_t i = 0; i < conns.size(); ++i) {
            if (!conns[i].local || conns[i].dead)
                continue;
            bool closed = false;
            {
                std::lock_guard lock(conns[i].local->m_mutex);
                sent.swap(conns[i].local->m_tx);
                closed = conns[i].local->m_closed;
            }
            // Frames sent before the link closed still go out, as a socket's last bytes do.
            for (const auto& [frame, stamp] : sent)
                if (wire::busCarries(frame))
                    onFrame(conns[i], frame, stamp);   // conns does not grow here
            sent.clear();
            conns[i].dead = closed;
        }
    }

    // Runs the local servers that have frames or whose time has come; what they send
    // enters the bus at once. The next time one asked for, or -1.
    int64_t serveLocal()
    {
        std::lock_guard lock(serversMutex);
        for (int round = 0; round < 8; ++round) {
            const int64_t now = nowNs();
            const bool work = localWork;
            const int64_t workEnd = localWorkEndNs;
            localWork = false;
            localWorkEndNs = 0;
            bool ran = false;
            for (auto& [id, s] : servers) {
                const bool timeCame = s.due >= 0 && s.due <= now;
                if (work || timeCame) {
                    int64_t dueAt = work ? workEnd : 0;
                    if (timeCame)
                        dueAt = std::max(dueAt, s.due);
                    tServeDueNs = dueAt > 0 && dueAt <= now ? dueAt : 0;
                    s.due = s.run(now);
                    tServeDueNs = 0;
                    ran = true;
                }
            }
            takeJoins();
            takeLocalSends();
            if (!ran || !localWork)
                break;
        }
        int64_t due = -1;
        for (const auto& [id, s] : servers)
            if (s.due >= 0 && (due < 0 || s.due < due))
                due = s.due;
        return due;
    }

    void closeLocalLinks()
    {
        std::vector<std::shared_ptr<LocalLink>> links;
        {
            std::lock_guard lock(wake->mutex);
            links.swap(wake->joining);
        }
        for (Conn& c : conns)
            if (c.local)
                links.push_back(c.local);
        for (auto& link : links) {
            std::lock_guard lock(link->m_mutex);
            link->m_closed = true;
        }
    }

    void deliverDue(int64_t now)
    {
        for (auto& [name, bus] : buses) {
            while (!bus.pending.empty() && bus.pending.front().deliverAt <= now) {
                const Pending p = bus.pending.front();
                bus.pending.pop_front();
                deliver(p, name);
            }
        }
    }

    // The next frame end, or the time to send a frame ahead, whichever comes first.
    int64_t nextDue() const
    {
        int64_t due = -1;
        auto take = [&](int64_t at) {
            if (due < 0 || at < due)
                due = at;
        };
        for (const auto& [name, bus] : buses) {
            if (bus.pending.empty())
                continue;
            take(bus.pending.front().deliverAt);
            // the longest lead of the bus; the participants with shorter ones follow
            for (const Pending& p : bus.pending)
                if (!p.aheadDone) {
                    take(p.deliverAt - bus.aheadNs);
                    break;
                }
        }
        return due;
    }

    // The earliest time a held confirmation goes alone (-1 none); a few microseconds late
    // do not matter there.
    int64_t nextDoneDue() const
    {
        int64_t due = -1;
        for (const Conn& c : conns)
            if (c.heldDoneUntil >= 0 && (due < 0 || c.heldDoneUntil < due))
                due = c.heldDoneUntil;
        return due;
    }

    void loop()
    {
        // Frame ends are deadlines of a few ten microseconds: no timer slack on this thread.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        tHubThread = wake.get();
        int64_t localDue = -1;
        const int64_t started = nowNs();
        int64_t emptySince = started;
        bool everJoined = false;
        std::vector<pollfd> fds;
        for (;;) {
            takeJoins();
            fds.clear();
            fds.push_back({wakeRead, POLLIN, 0});
            fds.push_back({listenFd, POLLIN, 0});
            fds.push_back({wake->fd, POLLIN, 0});
            for (const Conn& c : conns)
                fds.push_back({c.fd, short(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});

            int64_t waitNs = 200000000;   // wake now and then for the idle check
            const int64_t due = nextDue();
            const int64_t now = nowNs();
            // A timed wake-up comes late by up to a few ten microseconds: sleep until
            // shortly before the frame's end, then watch the sockets without sleeping.
            if (due >= 0)
                waitNs = due - now > kSpinNs ? std::min<int64_t>(waitNs, due - now - kSpinNs) : 0;
            if (localDue >= 0)
                waitNs = std::max<int64_t>(0, std::min(waitNs, localDue - now));
            if (const int64_t doneDue = nextDoneDue(); doneDue >= 0)
                waitNs = std::max<int64_t>(0, std::min(waitNs, doneDue - now));
            if (localWork)
                waitNs = 0;
            timespec ts{time_t(waitNs / 1000000000), long(waitNs % 1000000000)};
            const int n = ppoll(fds.data(), fds.size(), &ts, nullptr);
            if (n < 0 && errno != EINTR)
                break;
            if (fds[0].revents & POLLIN)
                break;   // stop requested
            if (fds[1].revents & POLLIN)
                acceptAll();
            if (fds[2].revents & POLLIN) {
                uint64_t rung = 0;
                [[maybe_unused]] ssize_t r = ::read(wake->fd, &rung, sizeof rung);
            }
            for (size_t i = 3; i < fds.size(); ++i) {
                Conn& c = conns[i - 3];
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                    readFrom(c);
            }
            takeLocalSends();
            sendAheadDue(nowNs());
            deliverDue(nowNs());
            localDue = serveLocal();
            sendAheadDue(nowNs());
            const int64_t doneNow = nowNs();
            for (Conn& c : conns) {
                if (c.heldDoneUntil >= 0 && c.heldDoneUntil <= doneNow)
                    releaseDone(c);
                flush(c);
            }
            for (auto it = conns.begin(); it != conns.end();) {
                if (it->dead) {
                    if (it->fd >= 0)
                        ::close(it->fd);
                    it = conns.erase(it);
                } else {
                    everJoined = everJoined || it->joined;
                    ++it;
                }
            }
            int joined = 0, joining = 0;
            for (const Conn& c : conns) {
                joined += c.joined ? 1 : 0;
                joining += (!c.joined && !c.queried) ? 1 : 0;
            }
            participants = joined;
            if (joined > 0) {
                emptySince = nowNs();
            } else if (opt.exitWhenIdle && joining == 0) {
                const int64_t grace = int64_t(everJoined ? opt.idleGraceMs : opt.startupGraceMs) * 1000000;
                if (nowNs() - emptySince > grace)
                    break;
            }
        }
        closeLocalLinks();
        for (Conn& c : conns)
            if (c.fd >= 0)
                ::close(c.fd);
        conns.clear();
        buses.clear();
        participants = 0;
        ::close(listenFd);
        listenFd = -1;
        isRunning = false;
    }
};

VirtualBusHub::VirtualBusHub() : d(std::make_unique<Impl>()) {}

VirtualBusHub::~VirtualBusHub() { stop(); }

bool VirtualBusHub::start(const HubOptions& options, std::string* errorText)
{
    stop();
    if (!d->bind(options, errorText))
        return false;
    d->isRunning = true;
    d->thread = std::thread([this] { d->loop(); });
    return true;
}

void VirtualBusHub::stop()
{
    if (d->thread.joinable()) {
        const char x = 1;
        [[maybe_unused]] ssize_t w = ::write(d->wakeWrite, &x, 1);
        d->thread.join();
    }
    if (d->wakeRead >= 0) {
        ::close(d->wakeRead);
        ::close(d->wakeWrite);
        d->wakeRead = d->wakeWrite = -1;
    }
}

bool VirtualBusHub::running() const { return d->isRunning; }
uint16_t VirtualBusHub::port() const { return d->boundPort; }
std::string VirtualBusHub::address() const { return d->opt.host + ":" + std::to_string(d->boundPort); }
int VirtualBusHub::participantCount() const { return d->participants; }

std::shared_ptr<LocalLink> VirtualBusHub::joinLocal(const std::string& bus, uint32_t bitRate)
{
    std::shared_ptr<LocalLink> link(new LocalLink(d->wake, bus, bitRate));
    {
        std::lock_guard lock(d->wake->mutex);
        d->wake->joining.push_back(link);
    }
    if (tHubThread != d->wake.get())
        d->wake->ring();
    return link;
}

int VirtualBusHub::addLocalServer(LocalServer server)
{
    std::lock_guard lock(d->serversMutex);
    const int id = d->nextServerId++;
    d->servers[id] = Impl::Server{std::move(server), nowNs()};
    d->wake->ring();
    return id;
}

void VirtualBusHub::removeLocalServer(int id)
{
    std::lock_guard lock(d->serversMutex);
    d->servers.erase(id);
}

LocalLink::LocalLink(std::shared_ptr<Wake> wake, std::string bus, uint32_t bitRate)
    : m_wake(std::move(wake)), m_bus(std::move(bus)), m_bitRate(bitRate)
{
}

LocalLink::~LocalLink() { close(); }

bool LocalLink::send(const CanFrame& frame)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || m_tx.size() >= kWindow)
            return false;
        const bool inServerRun = tHubThread == m_wake.get() && tServeDueNs > 0;
        m_tx.emplace_back(frame, inServerRun ? tServeDueNs : nowNs());
    }
    if (tHubThread != m_wake.get())
        m_wake->ring();
    return true;
}

bool LocalLink::receive(CanFrame& frame)
{
    std::lock_guard lock(m_mutex);
    if (m_rx.empty())
        return false;
    frame = m_rx.front();
    m_rx.pop_front();
    return true;
}

void LocalLink::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        m_rx.clear();
    }
    m_wake->ring();
}

int64_t busStartNs(int64_t freeAtNs, int64_t nowNs, int64_t writtenNs)
{
    int64_t written = nowNs;
    if (writtenNs > 0 && writtenNs <= nowNs && nowNs - writtenNs <= kMaxStampAgeNs)
        written = writtenNs;
    return freeAtNs > written ? freeAtNs : written;
}

} // namespace kiv::can
