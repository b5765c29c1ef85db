// Frames sent ahead: a hub on this machine sends a frame a little before its end on the
// bus to a participant that asks for it, and that participant receives it at its end.
#include "can/transport/can_frame.h"
#include "can/transport/vbus_wire.h"
#include "can/transport/virtual_bus_client.h"
#include "can/transport/virtual_bus_hub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using kiv::can::CanFrame;
using kiv::can::VirtualBusClient;
namespace wire = kiv::can::wire;

namespace {

constexpr uint16_t k10k = 0x672F;
constexpr uint16_t k500k = 0x001C;
constexpr int64_t kMs = 1000000;

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

CanFrame frame8(uint32_t id)
{
    CanFrame f;
    f.id = id;
    f.dlc = 8;
    for (int i = 0; i < 8; ++i)
        f.data[i] = uint8_t(i + 1);
    return f;
}

// A participant that speaks the hub's wire itself.
class RawPeer {
public:
    ~RawPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connectTo(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void adopt(int fd) { m_fd = fd; }
    void send(const std::string& body)
    {
        std::string msg;
        wire::appendMessage(msg, body);
        ASSERT_EQ(::send(m_fd, msg.data(), msg.size(), MSG_NOSIGNAL), ssize_t(msg.size()));
    }
    // The next message's body within ms, and when it came; "" on time-out.
    std::string next(int ms, int64_t* cameNs = nullptr)
    {
        const int64_t end = nowNs() + ms * kMs;
        for (;;) {
            if (m_in.size() >= 2) {
                const size_t len = wire::getU16(reinterpret_cast<const uint8_t*>(m_in.data()));
                if (m_in.size() >= 2 + len) {
                    std::string body = m_in.substr(2, len);
                    m_in.erase(0, 2 + len);
                    return body;
                }
            }
            const int64_t left = end - nowNs();
            pollfd p{m_fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left / kMs) + 1) <= 0)
                return {};
            char buf[4096];
            const ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
            if (r <= 0)
                return {};
            if (cameNs)
                *cameNs = nowNs();
            m_in.append(buf, size_t(r));
        }
    }
    // The complete messages of the next single read within ms ("" none).
    std::vector<std::string> oneRead(int ms)
    {
        std::vector<std::string> out;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return out;
        char buf[4096];
        const ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
        if (r > 0)
            m_in.append(buf, size_t(r));
        while (m_in.size() >= 2) {
            const size_t len = wire::getU16(reinterpret_cast<const uint8_t*>(m_in.data()));
            if (m_in.size() < 2 + len)
                break;
            out.push_back(m_in.substr(2, len));
            m_in.erase(0, 2 + len);
        }
        return out;
    }
    // Joins the bus; with the flag the hub sends frames ahead.
    bool join(uint16_t code, bool takesAhead)
    {
        std::string hello(1, char(wire::Hello));
        wire::putU16(hello, code);
        wire::putU32(hello, kiv::can::bitRateOfCode(code));
        wire::putStr(hello, "main");
        wire::putStr(hello, "");
        if (takesAhead)
            hello.push_back(char(wire::HelloTakesFramesAhead));
        send(hello);
        const std::string w = next(2000);
        return w.size() == 2 && uint8_t(w[0]) == wire::Welcome && uint8_t(w[1]) == wire::Joined;
    }

private:
    int m_fd = -1;
    std::string m_in;
};

} // namespace

TEST(VirtualBusAhead, AFrameGoesAheadOnlyToAParticipantThatAsksAndByTheLeadItAsks)
{
    kiv::can::VirtualBusHub hub;
    kiv::can::HubOptions o;
    o.pace = true;
    ASSERT_TRUE(hub.start(o));
    VirtualBusClient sender;
    ASSERT_TRUE(sender.open("main", k10k, {}, hub.address()));
    RawPeer ahead, plain;
    ASSERT_TRUE(ahead.connectTo(hub.port()) && ahead.join(k10k, true));
    ASSERT_TRUE(plain.connectTo(hub.port()) && plain.join(k10k, false));
    // 10 kbit/s: an 8-byte standard frame takes 111 bits, 11.1 ms.
    const int64_t bitsNs = 111 * 100000;
    struct Case { const char* what; int64_t askNs; };
    for (const Case c : {Case{"the lead a participant has before it asks", wire::kDefaultAheadNs},
                         Case{"a lead it asked for", 3 * kMs}}) {
        SCOPED_TRACE(c.what);
        if (c.askNs != wire::kDefaultAheadNs) {
            std::string ask(1, char(wire::AheadBy));
            wire::putU32(ask, uint32_t(c.askNs));
            ahead.send(ask);
            usleep(20000);
        }
        // A hub thread held up past a stamp's 2 ms starts the frame when it takes it; such a
        // run says nothing of where the frame ends, so the send is repeated until one is on time.
        bool onTime = false;
        for (int run = 0; run < 8 && !onTime; ++run) {
            const int64_t sentAt = nowNs();
            ASSERT_EQ(sender.send(frame8(0x123)), VirtualBusClient::SendResult::Sent);
            int64_t came = 0, plainCame = 0;
            const std::string a = ahead.next(2000, &came);
            const std::string p = plain.next(2000, &plainCame);
            ASSERT_EQ(a.size(), wire::kFrameAheadBody);
            ASSERT_EQ(uint8_t(a[0]), wire::FrameAhead);
            CanFrame f;
            ASSERT_TRUE(wire::parseFrame(reinterpret_cast<const uint8_t*>(a.data()), wire::kFrameBody, f));
            EXPECT_EQ(f.id, 0x123u);
            const int64_t end = int64_t(wire::getU64(reinterpret_cast<const uint8_t*>(a.data()) + wire::kFrameBody));
            const int64_t hubSent =
                int64_t(wire::getU64(reinterpret_cast<const uint8_t*>(a.data()) + wire::kFrameBody + 8));
            // the frame ends when its bits have gone from the send on
            EXPECT_GE(end - sentAt, bitsNs);
            onTime = end - sentAt < bitsNs + 2 * kMs;
            // sent no earlier than the lead before its end (a late hub thread sends later)
            EXPECT_GE(hubSent, end - c.askNs);
            EXPECT_LE(hubSent, came);
            // a participant that did not ask gets the frame at its end
            ASSERT_EQ(p.size(), wire::kFrameBody);
            EXPECT_EQ(uint8_t(p[0]), wire::Frame);
            EXPECT_GE(plainCame, end);
            EXPECT_FALSE(sender.unacknowledged(1000));
        }
        EXPECT_TRUE(onTime) << "no frame ended within 2 ms of its bits after its send";
    }
}

TEST(VirtualBusAhead, AClientReceivesAFrameSentAheadAtItsEndAndAsksForTheLeadItsHopTakes)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

    // The hub's side is played by a thread here.
    VirtualBusClient client;
    RawPeer hub;
    std::string hello;
    std::thread accept([&] {
        hub.adopt(::accept(listener, nullptr, nullptr));
        hello = hub.next(2000);
        std::string w(1, char(wire::Welcome));
        w.push_back(char(wire::Joined));
        hub.send(w);
    });
    ASSERT_TRUE(client.open("main", k10k, {}, address)) << client.errorText();
    accept.join();
    ASSERT_FALSE(hello.empty());
    EXPECT_EQ(uint8_t(hello.back()), wire::HelloTakesFramesAhead) << "a hub on this machine is asked";
    {
        // a participant that polls does not ask: its hello ends with the empty device name
        VirtualBusClient polling;
        polling.setTakesFramesAhead(false);
        RawPeer other;
        std::string otherHello;
        std::thread acceptOther([&] {
            other.adopt(::accept(listener, nullptr, nullptr));
            otherHello = other.next(2000);
            std::string w(1, char(wire::Welcome));
            w.push_back(char(wire::Joined));
            other.send(w);
        });
        ASSERT_TRUE(polling.open("main", k10k, {}, address)) << polling.errorText();
        acceptOther.join();
        ASSERT_FALSE(otherHello.empty());
        EXPECT_EQ(otherHello.back(), '\0');
    }
    ::close(listener);

    // A frame that ends 30 ms from now is held until then; meanwhile it is not received
    // and a clear of the received frames keeps it.
    int64_t end = nowNs() + 30 * kMs;
    hub.send(wire::frameAheadBody(frame8(0x7), end, nowNs()));
    CanFrame f;
    EXPECT_FALSE(client.wait(5));
    EXPECT_FALSE(client.receive(f));
    client.clearReceived();
    EXPECT_TRUE(client.wait(200));
    EXPECT_GE(nowNs(), end);
    ASSERT_TRUE(client.receive(f));
    EXPECT_EQ(f.id, 0x7u);

    // A time far ahead is not of this clock: the frame is there at once.
    hub.send(wire::frameAheadBody(frame8(0x8), nowNs() + 5000 * kMs, nowNs()));
    ASSERT_TRUE(client.wait(1000));
    ASSERT_TRUE(client.receive(f));
    EXPECT_EQ(f.id, 0x8u);

    // A frame that took 400 us from the hub while the client waited: it asks for a lead
    // longer than the one it had.
    std::thread late([&] {
        usleep(20000);
        const int64_t now = nowNs();
        hub.send(wire::frameAheadBody(frame8(0x9), now, now - 400000));
    });
    ASSERT_TRUE(client.wait(1000));
    late.join();
    ASSERT_TRUE(client.receive(f));
    EXPECT_EQ(f.id, 0x9u);
    // (the short hops before may have asked for shorter leads first)
    int64_t lead = 0;
    for (std::string ask = hub.next(1000); !ask.empty(); ask = hub.next(100)) {
        ASSERT_EQ(ask.size(), 5u);
        ASSERT_EQ(uint8_t(ask[0]), wire::AheadBy);
        lead = wire::getU32(reinterpret_cast<const uint8_t*>(ask.data()) + 1);
    }
    EXPECT_GT(lead, wire::kDefaultAheadNs);
    EXPECT_LE(lead, 1000 * 1000);
}

TEST(VirtualBusAhead, AnAnswerMadeOnTheHubsThreadLeavesWhenTheFrameItAnswersEnds)
{
    kiv::can::VirtualBusHub hub;
    kiv::can::HubOptions o;
    o.pace = true;
    ASSERT_TRUE(hub.start(o));
    auto local = hub.joinLocal("main", kiv::can::bitRateOfCode(k10k));
    // A server that works 1 ms on each frame before it answers: its working time and the
    // hub thread's lateness are not bus time.
    std::atomic<int64_t> servedAt{0};
    const int id = hub.addLocalServer([&](int64_t) -> int64_t {
        CanFrame in;
        while (local->receive(in)) {
            servedAt = nowNs();
            const int64_t busyUntil = nowNs() + kMs;
            while (nowNs() < busyUntil) {
            }
            EXPECT_TRUE(local->send(frame8(in.id + 1)));
        }
        return -1;
    });
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(hub.port()) && peer.join(k10k, true));
    // 10 kbit/s: an 8-byte standard frame takes 111 bits, 11.1 ms.
    const int64_t bitsNs = 111 * 100000;
    // A hub thread held up past a stamp's 2 ms starts the frames when it takes them; such a
    // run says nothing, so the exchange is repeated until the hub was on time.
    bool onTime = false;
    for (int run = 0; run < 8 && !onTime; ++run) {
        const int64_t stamp = nowNs();
        peer.send(wire::stampedFrameBody(frame8(0x200), stamp));
        std::string answer;
        for (int i = 0; i < 4 && answer.empty(); ++i) {
            const std::string m = peer.next(2000);
            ASSERT_FALSE(m.empty());
            if (uint8_t(m[0]) == wire::FrameAhead)
                answer = m;
        }
        ASSERT_EQ(answer.size(), wire::kFrameAheadBody);
        CanFrame f;
        ASSERT_TRUE(wire::parseFrame(reinterpret_cast<const uint8_t*>(answer.data()), wire::kFrameBody, f));
        EXPECT_EQ(f.id, 0x201u);
        const int64_t end = int64_t(wire::getU64(reinterpret_cast<const uint8_t*>(answer.data()) + wire::kFrameBody));
        // the question from its stamp, then the answer right after it
        EXPECT_GE(end - stamp, 2 * bitsNs);
        onTime = servedAt.load() - (stamp + bitsNs) < kMs / 2;
        if (onTime)
            EXPECT_LT(end - stamp, 2 * bitsNs + kMs / 2);
        while (!peer.next(50).empty()) {   // the confirmation of the answer, if any
        }
    }
    hub.removeLocalServer(id);
    if (!onTime)
        GTEST_SKIP() << "the hub's thread was late in every run";
}

// A participant that waits for the answer to its frame is woken once: the confirmation of
// its frame comes with the answer. One that nobody answers still gets its confirmation.
TEST(VirtualBusAhead, TheConfirmationOfAnAnsweredFrameComesWithTheAnswer)
{
    kiv::can::VirtualBusHub hub;
    kiv::can::HubOptions o;
    o.pace = true;
    ASSERT_TRUE(hub.start(o));
    auto local = hub.joinLocal("main", kiv::can::bitRateOfCode(k500k));
    std::atomic<bool> answering{true};
    const int id = hub.addLocalServer([&](int64_t) -> int64_t {
        CanFrame in;
        while (local->receive(in)) {
            if (!answering)
                continue;
            CanFrame a;
            a.id = in.id + 1;
            a.dlc = 2;
            EXPECT_TRUE(local->send(a));
        }
        return -1;
    });
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(hub.port()) && peer.join(k500k, true));
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        peer.send(wire::stampedFrameBody(frame8(0x300), nowNs()));
        const std::vector<std::string> first = peer.oneRead(2000);
        ASSERT_EQ(first.size(), 2u) << "the confirmation and the answer in one read";
        EXPECT_EQ(uint8_t(first[0][0]), wire::TxDone);
        ASSERT_EQ(first[0].size(), 2u);
        EXPECT_EQ(uint8_t(first[0][1]), wire::TxAcknowledged);
        ASSERT_EQ(uint8_t(first[1][0]), wire::FrameAhead);
        CanFrame f;
        ASSERT_TRUE(wire::parseFrame(reinterpret_cast<const uint8_t*>(first[1].data()), wire::kFrameBody, f));
        EXPECT_EQ(f.id, 0x301u);
    }
    answering = false;
    // 500 kbit/s: an 8-byte standard frame takes 111 bits, 222 us.
    const int64_t stamp = nowNs();
    peer.send(wire::stampedFrameBody(frame8(0x300), stamp));
    int64_t came = 0;
    const std::string done = peer.next(1000, &came);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(uint8_t(done[0]), wire::TxDone);
    EXPECT_EQ(uint8_t(done[1]), wire::TxAcknowledged) << "the local participant took the frame";
    EXPECT_GE(came - stamp, 111 * 2000);
    EXPECT_TRUE(peer.next(50).empty());
    hub.removeLocalServer(id);
}
