// The virtual CAN bus: delivery, bit rates, acknowledge, device claims and a hub that vanishes.
#include "can/transport/can_frame.h"
#include "can/transport/virtual_bus_client.h"
#include "can/transport/virtual_bus_hub.h"
#include "tests/common/canbus_fixture.h"
#include "tests/common/test_paths.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

using kiv::can::CanFrame;
using kiv::can::VirtualBusClient;

namespace {

// As many bytes as the list holds are written to data, without a check, so frames with an
// excessive dlc are made by changing dlc afterwards.
CanFrame frame(uint32_t id, std::initializer_list<uint8_t> bytes, bool ext = false)
{
    CanFrame f;
    f.id = id;
    f.extended = ext;
    f.dlc = uint8_t(bytes.size());
    int i = 0;
    for (uint8_t b : bytes)
        f.data[i++] = b;
    return f;
}

// A timeout of wait() and an empty receive() both give false, so a caller cannot tell them apart.
bool receiveWithin(VirtualBusClient& c, CanFrame& f, int ms = 1000)
{
    return c.wait(ms) && c.receive(f);
}

// Tests on this fixture open their clients without an address and use its hub, stopHub() and
// restartHub(). The plain TEST cases bring their own hub or address and pass it to open().
class VirtualBusTest : public kivtest::CanBusFixture {};

} // namespace

TEST(BitRate, CodesOfTheTableGiveTheirRates)
{
    struct Case { uint16_t code; uint32_t rate; };
    // The rates are whole bits per second, so fractional ones appear cut, as 83333 and 33333. A
    // failing code is printed in hex to match the table.
    for (const Case c : {Case{0x0014, 1000000}, {0x0016, 800000}, {0x001C, 500000}, {0x011C, 250000},
                         {0x031C, 125000}, {0x432F, 100000}, {0x4B14, 83333}, {0x472F, 50000},
                         {0x1D14, 33333}, {0x532F, 20000}, {0x672F, 10000}})
        EXPECT_EQ(kiv::can::bitRateOfCode(c.code), c.rate) << std::hex << c.code;
}

TEST(BitRate, FrameBitsCountHeaderDataAndSpace)
{
    // A standard frame counts 47 bits around its data, the three bits of space between frames
    // included, so 8 bytes give 47 + 64 = 111. The longer identifier field raises the fixed part
    // to 67. Stuff bits are not counted.
    EXPECT_EQ(kiv::can::frameBits(frame(1, {1, 2, 3, 4, 5, 6, 7, 8})), 47u + 64u);
    EXPECT_EQ(kiv::can::frameBits(frame(1, {}, true)), 67u);
}

TEST_F(VirtualBusTest, FramesReachEveryOtherParticipantInOrder)
{
    VirtualBusClient a, b, c;
    ASSERT_TRUE(a.open("main", 0x001C)) << a.errorText();
    ASSERT_TRUE(b.open("main", 0x001C)) << b.errorText();
    ASSERT_TRUE(c.open("main", 0x001C)) << c.errorText();
    // The 50 frames are sent before anyone reads, so the receivers' side has to queue them without
    // loss or reordering.
    for (uint8_t i = 0; i < 50; ++i)
        ASSERT_EQ(a.send(frame(0x100 + i, {i, uint8_t(i * 2)})), VirtualBusClient::SendResult::Sent);
    // Each receiver is read to the end on its own, which shows that reading at b takes nothing
    // away from c.
    for (VirtualBusClient* r : {&b, &c}) {
        for (uint8_t i = 0; i < 50; ++i) {
            CanFrame f;
            ASSERT_TRUE(receiveWithin(*r, f)) << int(i);
            EXPECT_EQ(f.id, 0x100u + i);
            EXPECT_EQ(f.dlc, 2);
            EXPECT_EQ(f.data[1], uint8_t(i * 2));
        }
    }
    CanFrame f;
    // Both receivers have their 50 frames by now, so an echo to the sender would have had time to
    // arrive.
    EXPECT_FALSE(a.wait(20)) << "the sender does not hear itself";
    ASSERT_EQ(b.send(frame(0x1ABCDEF0, {9}, true)), VirtualBusClient::SendResult::Sent);
    ASSERT_TRUE(receiveWithin(a, f));
    EXPECT_TRUE(f.extended);
    EXPECT_EQ(f.id, 0x1ABCDEF0u);
    EXPECT_FALSE(a.unacknowledged());
}

TEST_F(VirtualBusTest, OtherBusesAndOtherRatesHearNothing)
{
    VirtualBusClient sender, otherBus, otherRate;
    ASSERT_TRUE(sender.open("main", 0x031C));
    ASSERT_TRUE(otherBus.open("progbox", 0x031C));
    ASSERT_TRUE(otherRate.open("main", 0x001C));
    ASSERT_EQ(sender.send(frame(0x7FF, {1})), VirtualBusClient::SendResult::Sent);
    // Sent only says that the client passed the frame on. With no other participant on the same
    // bus at the same rate nobody acknowledges it, and that shows here.
    EXPECT_TRUE(sender.unacknowledged(1000)) << "no receiver at 125k: bus error";
    EXPECT_FALSE(otherBus.wait(30));
    EXPECT_FALSE(otherRate.wait(30));

    VirtualBusClient peer;
    ASSERT_TRUE(peer.open("main", 0x031C));
    ASSERT_EQ(sender.send(frame(0x7FF, {2})), VirtualBusClient::SendResult::Sent);
    EXPECT_FALSE(sender.unacknowledged(1000)) << "the next acknowledged frame clears the error";
    CanFrame f;
    ASSERT_TRUE(receiveWithin(peer, f));
    // The peer's first frame carries 2, not 1: a frame sent before a participant joined is not
    // delivered to it later.
    EXPECT_EQ(f.data[0], 2);
}

TEST_F(VirtualBusTest, ADeviceHasOneHolder)
{
    VirtualBusClient a, b;
    ASSERT_TRUE(a.open("main", 0x001C, "pcan_usb"));
    // deviceHeld() gives 1 for a held device and 0 for a free one; when no hub answers it gives
    // -1, which the hub program test below relies on.
    EXPECT_EQ(VirtualBusClient::deviceHeld("pcan_usb"), 1);
    EXPECT_EQ(VirtualBusClient::deviceHeld("pcan_pci"), 0);
    EXPECT_FALSE(b.open("main", 0x001C, "pcan_usb"));
    EXPECT_NE(b.errorText().find("held by another"), std::string::npos) << b.errorText();
    a.close();
    // The hub learns of the close with a delay, so the claim is polled for up to 100 x 5 ms.
    // Opening b at once could still meet the old claim.
    for (int i = 0; i < 100 && VirtualBusClient::deviceHeld("pcan_usb") != 0; ++i)
        QThread::msleep(5);
    // The same object that was refused above is opened again, so a failed open must leave the
    // client usable.
    EXPECT_TRUE(b.open("main", 0x001C, "pcan_usb")) << b.errorText();
}

TEST_F(VirtualBusTest, AHubThatDiesGivesAClearErrorAndReopenWorks)
{
    VirtualBusClient a, b;
    ASSERT_TRUE(a.open("main", 0x001C));
    ASSERT_TRUE(b.open("main", 0x001C));
    // The clock runs over the stop, the wait and both possible sends, so the limit of 3000 ms
    // below covers the whole time until the loss is known.
    QElapsedTimer t;
    t.start();
    stopHub();
    EXPECT_FALSE(a.wait(500));
    VirtualBusClient::SendResult r = a.send(frame(1, {1}));
    // A write into a socket whose other end has just gone can still succeed. The wait gives the
    // client time to notice the closed connection, and the value of the comma expression is the
    // result of the second send.
    if (r == VirtualBusClient::SendResult::Sent)   // the kernel may take one more write
        r = (a.wait(200), a.send(frame(1, {1})));
    EXPECT_EQ(r, VirtualBusClient::SendResult::Lost);
    EXPECT_TRUE(a.lost());
    EXPECT_NE(a.errorText().find("lost"), std::string::npos) << a.errorText();
    EXPECT_LT(t.elapsed(), 3000);

    restartHub();
    // Both clients are reopened without a close() first, so open() has to replace the dead
    // connection itself, also for b, which made no call while the hub was down.
    ASSERT_TRUE(a.open("main", 0x001C)) << a.errorText();
    ASSERT_TRUE(b.open("main", 0x001C)) << b.errorText();
    ASSERT_EQ(a.send(frame(5, {5})), VirtualBusClient::SendResult::Sent);
    CanFrame f;
    EXPECT_TRUE(receiveWithin(b, f));
}

TEST(VirtualBusHubProgram, StartsWhenNoHubAnswersAndEndsWithItsLastParticipant)
{
    // Listening on port 0 makes the system choose a free port. The probe is closed before the
    // clients open, so nobody answers there and the hub program can take the port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const std::string address = "127.0.0.1:" + std::to_string(probe.serverPort());
    probe.close();
    VirtualBusClient::setHubProgram((kivtest::canBinDir() + "/kiv-canhub").toStdString());

    VirtualBusClient a, b;
    // Nothing listens on the address yet, so the first open has to bring up the hub program. The
    // second must join that same hub, or the frame below would not get from a to b.
    ASSERT_TRUE(a.open("main", 0x031C, {}, address)) << a.errorText();
    ASSERT_TRUE(b.open("main", 0x031C, {}, address)) << b.errorText();
    ASSERT_EQ(a.send(frame(0x55, {1, 2, 3})), VirtualBusClient::SendResult::Sent);
    CanFrame f;
    ASSERT_TRUE(receiveWithin(b, f));
    EXPECT_EQ(f.id, 0x55u);
    a.close();
    b.close();
    QElapsedTimer t;
    t.start();
    // The device name does not matter here; only the -1 does, which says that no hub answers any
    // more. The program gets up to 5 s to end after its last participant.
    while (VirtualBusClient::deviceHeld("x", address) != -1 && t.elapsed() < 5000)
        QThread::msleep(50);
    EXPECT_EQ(VirtualBusClient::deviceHeld("x", address), -1) << "the hub ended";
}

TEST(VirtualBusHubProgram, NoHubAndNoProgramIsAClearError)
{
    // A hub address that is not on this machine's loopback cannot be started here.
    VirtualBusClient a;
    // The text has no port, so open() fails on the form of the address and its message names the
    // expected one.
    EXPECT_FALSE(a.open("main", 0x031C, {}, "not-an-address"));
    EXPECT_NE(a.errorText().find("host:port"), std::string::npos);
}

TEST_F(VirtualBusTest, AParticipantThatBreaksTheProtocolIsDroppedAndTheBusGoesOn)
{
    VirtualBusClient a, b;
    ASSERT_TRUE(a.open("main", 0x001C));
    ASSERT_TRUE(b.open("main", 0x001C));
    // A bare socket is used because the client class would not write a malformed message.
    QTcpSocket rogue;
    rogue.connectToHost(QHostAddress::LocalHost, hub.port());
    ASSERT_TRUE(rogue.waitForConnected(1000));
    // The length is given because the second byte is zero; without it QByteArray would end the
    // data after the first byte.
    rogue.write(QByteArray("\x03\x00\x63\x01\x02", 5));   // an unknown message type
    rogue.flush();
    // The hub closes the connection itself; the test never disconnects the socket before this
    // point.
    EXPECT_TRUE(rogue.waitForDisconnected(2000));
    ASSERT_EQ(a.send(frame(0x10, {1})), VirtualBusClient::SendResult::Sent);
    CanFrame f;
    EXPECT_TRUE(receiveWithin(b, f));
}

TEST(VirtualBusPacing, FramesOfTwoSendersShareTheBusInOrder)
{
    kiv::can::VirtualBusHub hub;
    kiv::can::HubOptions o;
    o.pace = true;
    ASSERT_TRUE(hub.start(o));
    VirtualBusClient a, b, r;
    ASSERT_TRUE(a.open("main", 0x0014, {}, hub.address()));
    ASSERT_TRUE(b.open("main", 0x0014, {}, hub.address()));
    ASSERT_TRUE(r.open("main", 0x0014, {}, hub.address()));
    // At 1 Mbit/s a one-byte frame has 47 + 8 = 55 bits, so the 40 frames need about 2.2 ms of bus
    // time and queue up while the loop still sends.
    for (uint8_t i = 0; i < 20; ++i) {
        ASSERT_EQ(a.send(frame(0x100 + i, {i})), VirtualBusClient::SendResult::Sent);
        ASSERT_EQ(b.send(frame(0x200 + i, {i})), VirtualBusClient::SendResult::Sent);
    }
    int fromA = 0, fromB = 0;
    CanFrame f;
    // Only the order within each sender is checked, since how the two streams interleave depends
    // on timing. A lost frame ends the loop by timeout and then shows in the two counts.
    while (fromA + fromB < 40 && receiveWithin(r, f)) {
        if (f.id < 0x200)
            EXPECT_EQ(f.id, 0x100u + fromA++);
        else
            EXPECT_EQ(f.id, 0x200u + fromB++);
    }
    EXPECT_EQ(fromA, 20);
    EXPECT_EQ(fromB, 20);
    EXPECT_FALSE(a.unacknowledged(1000));
}

TEST(VirtualBusPacing, AFrameStartsWhenItWasWrittenNotWhenTheHubSawIt)
{
    // Times are in nanoseconds, and written is -1 without a stamp. A believable stamp replaces now
    // as the earliest start, and the start is never before freeAt. With now at 10 ms, a stamp of
    // 9.7 ms and a bus busy until 9.9 ms give 9.9 ms. A stamp of 11 ms lies in the future and one
    // of 7 ms is too old, so both count as none and give 10 ms.
    struct Case {
        const char* what;
        int64_t freeAt, now, written, start;
    };
    const int64_t ms = 1000000;
    const Case cases[] = {
        {"no stamp", 0, 10 * ms, -1, 10 * ms},
        {"written before the hub woke", 0, 10 * ms, 10 * ms - 300000, 10 * ms - 300000},
        {"bus still busy with an earlier frame", 10 * ms - 100000, 10 * ms, 10 * ms - 300000, 10 * ms - 100000},
        {"stamp from the future", 0, 10 * ms, 11 * ms, 10 * ms},
        {"stamp older than a few frames", 0, 10 * ms, 7 * ms, 10 * ms},
        {"busy bus, no stamp", 12 * ms, 10 * ms, -1, 12 * ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv::can::busStartNs(c.freeAt, c.now, c.written), c.start) << c.what;
}

TEST_F(VirtualBusTest, AFrameNoBusCanCarryIsRefusedToItsSenderWhoStaysOnTheBus)
{
    VirtualBusClient a, b;
    ASSERT_TRUE(a.open("main", 0x001C));
    ASSERT_TRUE(b.open("main", 0x001C));
    struct Case { const char* name; CanFrame frame; };
    CanFrame longFrame = frame(0x10, {1});
    // Set after the frame is built, so that only one data byte is really written while the length
    // claims nine.
    longFrame.dlc = 9;
    // The identifiers lie just over their limits: 0x800 after 0x7FF, and 0x20000000 after
    // 0x1FFFFFFF, the highest 29-bit value.
    const Case cases[] = {
        {"standard identifier above 7FFh", frame(0x800, {1})},
        {"extended identifier above 29 bits", frame(0x20000000, {1}, true)},
        {"more than 8 data bytes", longFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client does not check the frame itself, so the send reports Sent; the refusal comes
        // back as a missing acknowledge, not as a lost connection.
        ASSERT_EQ(a.send(c.frame), VirtualBusClient::SendResult::Sent);
        EXPECT_TRUE(a.unacknowledged(1000));
        EXPECT_FALSE(a.lost());
        CanFrame f;
        // Nothing is expected, so the wait is cut to 100 ms; a full second would be spent in each
        // of the three cases.
        EXPECT_FALSE(receiveWithin(b, f, 100));
        // the sender is still a participant: its next frame goes over the bus
        ASSERT_EQ(a.send(frame(0x11, {2})), VirtualBusClient::SendResult::Sent);
        ASSERT_TRUE(receiveWithin(b, f));
        EXPECT_EQ(f.id, 0x11u);
        // The acknowledged frame clears the error again, so the next case cannot pass on the flag
        // left by this one.
        EXPECT_FALSE(a.unacknowledged(1000));
    }
    // Still exactly the two clients, so no refused frame cost the sender its place.
    EXPECT_EQ(hub.participantCount(), 2);
}
