// Participants of the hub's own process: they hear and are heard as socket participants,
// on the same paced bus, and code run on the hub's thread answers without a socket.
#include "can/transport/virtual_bus_client.h"
#include "can/transport/virtual_bus_hub.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using kiv::can::CanFrame;
using kiv::can::LocalLink;
using kiv::can::VirtualBusClient;
using kiv::can::VirtualBusHub;

namespace {

// The bytes are copied without a length check, so the list must not be longer than the data array;
// dlc follows from the number of bytes given.
CanFrame frame(uint32_t id, std::initializer_list<uint8_t> bytes)
{
    CanFrame f;
    f.id = id;
    f.dlc = uint8_t(bytes.size());
    int i = 0;
    for (uint8_t b : bytes)
        f.data[i++] = b;
    return f;
}

bool receiveWithin(VirtualBusClient& c, CanFrame& f, int ms = 2000)
{
    return c.wait(ms) && c.receive(f);
}

// Polls the link every 200 µs until a frame is there. receive() is tried before the clock is read,
// so a frame that is already waiting is returned even with a timeout of 0.
bool receiveWithin(LocalLink& l, CanFrame& f, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!l.receive(f)) {
        if (t.elapsed() > ms)
            return false;
        QThread::usleep(200);
    }
    return true;
}

// Joining and leaving reach the hub's count with a delay, so the count is polled for up to 2 s. It
// must match n exactly; a count above n fails too.
bool waitForParticipants(VirtualBusHub& hub, int n)
{
    QElapsedTimer t;
    t.start();
    while (hub.participantCount() != n && t.elapsed() < 2000)
        QThread::msleep(1);
    return hub.participantCount() == n;
}

constexpr uint16_t k500k = 0x001C;
constexpr uint16_t k10k = 0x672F;

} // namespace

TEST(VirtualBusLocal, LocalAndSocketParticipantsHearEachOtherInOrder)
{
    VirtualBusHub hub;
    kiv::can::HubOptions o;
    o.pace = true;
    ASSERT_TRUE(hub.start(o));
    VirtualBusClient sock;
    ASSERT_TRUE(sock.open("main", k500k, {}, hub.address()));
    auto local = hub.joinLocal("main", kiv::can::bitRateOfCode(k500k));
    auto otherBus = hub.joinLocal("side", kiv::can::bitRateOfCode(k500k));
    auto otherRate = hub.joinLocal("main", kiv::can::bitRateOfCode(k10k));
    // The socket client and three local links make four. Without this wait the first frames could
    // pass before a participant has joined.
    ASSERT_TRUE(waitForParticipants(hub, 4));
    for (uint8_t i = 0; i < 20; ++i) {
        ASSERT_TRUE(local->send(frame(0x100 + i, {i})));
        ASSERT_EQ(sock.send(frame(0x200 + i, {i})), VirtualBusClient::SendResult::Sent);
    }
    CanFrame f;
    // The two senders use separate identifier ranges, so the i-th frame heard on either side must
    // be the other side's i-th: 0x100 + i from the link, 0x200 + i from the socket.
    for (uint32_t i = 0; i < 20; ++i) {
        ASSERT_TRUE(receiveWithin(sock, f));
        EXPECT_EQ(f.id, 0x100 + i);
        ASSERT_TRUE(receiveWithin(*local, f));
        EXPECT_EQ(f.id, 0x200 + i);
    }
    EXPECT_FALSE(sock.unacknowledged(1000));
    // No waiting here: the 40 frames on "main" were already delivered at 500 kbit/s, so a leak to
    // another bus or rate would normally be queued by now.
    EXPECT_FALSE(otherBus->receive(f));
    EXPECT_FALSE(otherRate->receive(f));
    // A frame no bus can carry is taken and dropped; the link stays on the bus.
    CanFrame tooLong = frame(0x800, {1});
    // 0x800 is one above the highest 11-bit identifier, 0x7FF. Because the socket hears 0x11 next,
    // the dropped frame cannot have been delivered ahead of it.
    EXPECT_TRUE(local->send(tooLong));
    ASSERT_TRUE(local->send(frame(0x11, {2})));
    ASSERT_TRUE(receiveWithin(sock, f));
    EXPECT_EQ(f.id, 0x11u);
}

TEST(VirtualBusLocal, AnAnswerMadeOnTheHubsThreadStillTakesItsBitTime)
{
    VirtualBusHub hub;
    kiv::can::HubOptions o;
    o.pace = true;
    ASSERT_TRUE(hub.start(o));
    // 10 kbit/s: an 8-byte frame takes 11.1 ms on the bus, a 2-byte answer 6.3 ms.
    auto local = hub.joinLocal("main", kiv::can::bitRateOfCode(k10k));
    std::atomic<int> answered{0};
    // The callback empties the link and answers in place with the identifier plus one, 0x300
    // becoming 0x301. It holds local and answered by reference.
    const int id = hub.addLocalServer([&](int64_t) -> int64_t {
        CanFrame in;
        while (local->receive(in)) {
            // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not
            // compile in a lambda that returns int64_t.
            EXPECT_TRUE(local->send(frame(in.id + 1, {in.data[0], 0})));
            ++answered;
        }
        return -1;
    });
    VirtualBusClient sock;
    ASSERT_TRUE(sock.open("main", k10k, {}, hub.address()));
    ASSERT_TRUE(waitForParticipants(hub, 2));
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(sock.send(frame(0x300, {7, 1, 2, 3, 4, 5, 6, 7})), VirtualBusClient::SendResult::Sent);
    CanFrame f;
    ASSERT_TRUE(receiveWithin(sock, f));
    const qint64 elapsedUs = t.nsecsElapsed() / 1000;
    EXPECT_EQ(f.id, 0x301u);
    EXPECT_EQ(f.data[0], 7);
    EXPECT_EQ(answered.load(), 1);
    // At 10 kbit/s the request has 47 + 64 = 111 bits, 11.1 ms, and the answer 47 + 16 = 63 bits,
    // 6.3 ms. Only the lower bound of 17400 µs is checked, since a busy machine can add delay but
    // never shorten the bus time.
    EXPECT_GE(elapsedUs, 11100 + 6300);
    // local and answered are destroyed before hub, so the callback that refers to them has to be
    // gone before the test returns.
    hub.removeLocalServer(id);
}

TEST(VirtualBusLocal, AClosedLinkLeavesAndAStoppedHubRefusesSends)
{
    VirtualBusHub hub;
    ASSERT_TRUE(hub.start({}));
    auto a = hub.joinLocal("main", 0);
    auto b = hub.joinLocal("main", 0);
    ASSERT_TRUE(waitForParticipants(hub, 2));
    a->close();
    EXPECT_FALSE(a->send(frame(1, {1})));
    // The closed link refuses a send at once, but its departure is polled for in the hub's count.
    EXPECT_TRUE(waitForParticipants(hub, 1));
    hub.stop();
    // This link was never closed itself; the refusal comes from the stopped hub, and the link
    // object can still be called after the stop.
    EXPECT_FALSE(b->send(frame(1, {1})));
}
