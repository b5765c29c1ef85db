// The transport's contract on the kernel's CAN stack: frames of each kind both ways between
// the transport on can0 and can-utils on can1 (joined controllers; a remote frame with a
// length on vcan), error frames, and a link that is missing, down, taken down, removed or
// comes back, on vcan.
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_status.h"
#include "records/can_api_client.h"
#include "shell/settings/settings_flasher.h"
#include "can/transport/make_transport.h"
#include "can/transport/socketcan_transport.h"
#include "can/can_socketcan_words.h"
#include "shell/texts/lng.h"
#include "tests/socketcan/socketcan_support.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <linux/can.h>
#include <linux/can/error.h>

#include <functional>
#include <gtest/gtest.h>

namespace {

using kiv::can::CanFrame;
using kiv::can::CanTransport;
using sctest::Logged;

constexpr uint16_t k500k = 0x001C;

std::unique_ptr<CanTransport> transportOn(const QString& iface, std::string* why)
{
    return kiv::can::makeTransport("socketcan:" + iface.toStdString(), why);
}

// The next data frame within ms, reading as the drivers do (wait, then receive).
bool receiveWithin(CanTransport& t, CanFrame& f, int ms)
{
    QDeadlineTimer d(ms);
    while (!d.hasExpired()) {
        if (t.receive(f))
            return true;
        t.wait(20);
    }
    return false;
}

// Reads until the transport says the link is lost or ms passed.
bool lostWithin(CanTransport& t, int ms)
{
    QDeadlineTimer d(ms);
    CanFrame f;
    while (!d.hasExpired()) {
        while (t.receive(f)) {
        }
        if (t.lost())
            return true;
        t.wait(20);
    }
    return t.lost();
}

// Reads as the drivers do until the bus error shows or ms passed; the data frames read on
// the way go into *read.
bool busErrorWithin(CanTransport& t, int ms, std::vector<CanFrame>* read)
{
    QDeadlineTimer d(ms);
    CanFrame f;
    while (!d.hasExpired()) {
        while (t.receive(f))
            read->push_back(f);
        if (t.busError())
            return true;
        t.wait(20);
    }
    return t.busError();
}

// ---- frames both ways -------------------------------------------------------------------

struct FrameCase {
    const char* name;
    uint32_t id;
    bool extended;
    bool remote;
    int dlc;
    QByteArray data;
    // The transport's interface and the peer's: the joined emulated controllers, or one
    // vcan for a remote frame with a length. The emulated controller stores such a
    // frame's length in data bytes but frees only its header, so its receive buffer
    // stays one frame behind for the rest of the boot.
    QString here = "can0", there = "can1";
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class SocketCanFrames : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override
    {
        QString why;
        if (GetParam().here.startsWith("vcan")) {
            ASSERT_TRUE(sctest::makeVcan(GetParam().here, &why)) << why.toStdString();
            return;
        }
        ASSERT_TRUE(sctest::bringUp(GetParam().there, 500000, &why)) << why.toStdString();
        ASSERT_TRUE(sctest::bringUp(GetParam().here, 500000, &why)) << why.toStdString();
    }
    void TearDown() override
    {
        if (GetParam().here.startsWith("vcan"))
            sctest::removeLink(GetParam().here);
    }
};

TEST_P(SocketCanFrames, TravelBothWaysBetweenTheTransportAndCanUtils)
{
    const FrameCase& c = GetParam();
    std::string why;
    auto t = transportOn(c.here, &why);
    ASSERT_TRUE(t) << why;
    ASSERT_TRUE(t->open(k500k, {})) << t->errorText();
    sctest::Candump dump(c.there);
    QString err;
    ASSERT_TRUE(dump.start(&err)) << err.toStdString();
    // candump's marker frames still on their way over the joined controllers
    QThread::msleep(400);
    t->clearReceived();

    // out: the transport sends, candump on the other controller logs it
    CanFrame f;
    f.id = c.id;
    f.extended = c.extended;
    f.remote = c.remote;
    f.dlc = uint8_t(c.dlc);
    for (int i = 0; i < c.data.size(); ++i)
        f.data[i] = uint8_t(c.data[i]);
    ASSERT_EQ(t->send(f), CanTransport::SendResult::Sent) << t->errorText();
    const Logged expected{c.there, c.id, c.extended, c.remote, c.dlc, c.remote ? QByteArray() : c.data};
    std::vector<Logged> seen;
    QDeadlineTimer d(5000);
    while (!d.hasExpired() && seen.empty())
        seen = dump.frames();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], expected) << sctest::canText(seen[0].id, seen[0].extended, seen[0].remote, seen[0].dlc,
                                                     seen[0].data).toStdString();

    // in: cansend on the other controller, the transport receives it
    const QString text = sctest::canText(c.id, c.extended, c.remote, c.dlc, c.data);
    const sctest::Cmd sent = sctest::runCmd("cansend", {c.there, text});
    ASSERT_EQ(sent.exitCode, 0) << sent.output.toStdString();
    CanFrame in;
    ASSERT_TRUE(receiveWithin(*t, in, 5000)) << text.toStdString();
    EXPECT_EQ(in.id, c.id);
    EXPECT_EQ(in.extended, c.extended);
    EXPECT_EQ(in.remote, c.remote);
    EXPECT_EQ(int(in.dlc), c.dlc);
    if (!c.remote) {
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(in.data), in.dlc), c.data);
    }
    EXPECT_FALSE(t->lost());
    EXPECT_FALSE(t->busError());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SocketCanFrames,
    ::testing::Values(FrameCase{"StandardEight", 0x123, false, false, 8, QByteArray::fromHex("0102030405060708")},
                      FrameCase{"StandardEmpty", 0x000, false, false, 0, {}},
                      FrameCase{"StandardHighestId", 0x7FF, false, false, 3, QByteArray::fromHex("A1B2C3")},
                      FrameCase{"ExtendedEight", 0x1FFFFFF3, true, false, 8, QByteArray::fromHex("5331130019000000")},
                      FrameCase{"ExtendedLowId", 0x00000005, true, false, 1, QByteArray::fromHex("FF")},
                      FrameCase{"StandardRemote", 0x456, false, true, 0, {}},
                      FrameCase{"ExtendedRemoteWithLength", 0x12345678, true, true, 3, {}, "vcan0", "vcan0"}),
    [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

// ---- error frames -----------------------------------------------------------------------

class SocketCanVcan : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(sctest::makeVcan("vcan0", &why)) << why.toStdString();
    }
    void TearDown() override
    {
        sctest::removeLink("vcan0");
        sctest::removeLink("kivcan012345678");
    }
};

TEST_F(SocketCanVcan, ErrorFramesSetTheBusErrorUntilClearReceivedOrTheNextOpen)
{
    std::string why;
    auto t = transportOn("vcan0", &why);
    ASSERT_TRUE(t) << why;
    ASSERT_TRUE(t->open(k500k, {})) << t->errorText();
    sctest::RawPeer peer("vcan0");
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    EXPECT_FALSE(t->busError());

    // a frame not acknowledged: an error frame of the ACK class; it is no data frame
    const uint32_t ackError = CAN_ERR_FLAG | CAN_ERR_ACK;
    std::vector<CanFrame> read;
    ASSERT_TRUE(peer.send(ackError, QByteArray(8, '\0')));
    EXPECT_TRUE(busErrorWithin(*t, 3000, &read));
    CanFrame f;
    EXPECT_FALSE(receiveWithin(*t, f, 300)) << "received id " << f.id;
    EXPECT_TRUE(read.empty()) << "the error frame was received as a frame at " << read.front().id;

    // an ordinary frame afterwards leaves it set
    ASSERT_TRUE(peer.send(0x321, QByteArray::fromHex("77")));
    ASSERT_TRUE(receiveWithin(*t, f, 3000));
    EXPECT_EQ(f.id, 0x321u);
    EXPECT_TRUE(t->busError());

    t->clearReceived();
    EXPECT_FALSE(t->busError());

    read.clear();
    ASSERT_TRUE(peer.send(ackError, QByteArray(8, '\0')));
    EXPECT_TRUE(busErrorWithin(*t, 3000, &read));
    t->close();
    ASSERT_TRUE(t->open(k500k, {})) << t->errorText();
    EXPECT_FALSE(t->busError());
    EXPECT_FALSE(t->lost());
}

TEST_F(SocketCanVcan, OverrunsAreLostFramesAndOnlyRealBusErrorsMarkTheBus)
{
    std::string why;
    auto t = transportOn("vcan0", &why);
    ASSERT_TRUE(t) << why;
    ASSERT_TRUE(t->open(k500k, {})) << t->errorText();
    sctest::RawPeer peer("vcan0");
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    auto controller = [](uint8_t state) {
        QByteArray d(8, '\0');
        d[1] = char(state);
        return d;
    };
    // what a healthy busy bus gives: overruns, warnings, the return to error-active
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_CRTL, controller(CAN_ERR_CRTL_RX_OVERFLOW)));
    ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_CRTL, controller(CAN_ERR_CRTL_TX_WARNING)));
    ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_CRTL, controller(CAN_ERR_CRTL_ACTIVE)));
    // a data frame behind them shows that they were all read
    ASSERT_TRUE(peer.send(0x301, QByteArray::fromHex("01")));
    CanFrame f;
    ASSERT_TRUE(receiveWithin(*t, f, 3000));
    EXPECT_EQ(f.id, 0x301u);
    EXPECT_FALSE(t->busError()) << "an overrun, a warning or error-active called the bus faulty";
    EXPECT_EQ(t->framesLost(), 3u);
    EXPECT_FALSE(t->lost());

    // error passive is a bus error
    std::vector<CanFrame> read;
    ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_CRTL, controller(CAN_ERR_CRTL_TX_PASSIVE)));
    EXPECT_TRUE(busErrorWithin(*t, 3000, &read));
    t->clearReceived();
    // and so is a protocol error
    ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_PROT | CAN_ERR_BUSERROR, QByteArray(8, '\0')));
    EXPECT_TRUE(busErrorWithin(*t, 3000, &read));
    EXPECT_TRUE(read.empty());
    // a new open counts anew
    t->close();
    ASSERT_TRUE(t->open(k500k, {})) << t->errorText();
    EXPECT_EQ(t->framesLost(), 0u);
}

// The adapter status through the access layer and the PCAN-Basic driver library: frames lost
// to overruns are counted there, and the status stays sound.
TEST_F(SocketCanVcan, TheAdapterStatusCountsLostFramesAndStaysSound)
{
    kiv::can::setDriverFolder(sctest::binDir());
    kiv::can::setTransportName(kiv::can::kPcanBasic, 0, "socketcan:vcan0");
    gCanInterface = kiv::can::kPcanBasic;
    gCanApiClients[0].BasicChannel = 0x51;
    int16_t channel = 0;
    QString err;
    int32_t actual = 0;
    ASSERT_EQ(CAN_Interface_Start(0x001C, channel, err, actual), 0) << err.toStdString();
    sctest::RawPeer peer("vcan0");
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    QByteArray overrun(8, '\0');
    overrun[1] = char(CAN_ERR_CRTL_RX_OVERFLOW);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_CRTL, overrun));
    ASSERT_TRUE(peer.send(0x302, QByteArray::fromHex("02")));
    QDeadlineTimer d(3000);
    bool seen = false;
    while (!seen && !d.hasExpired()) {
        CAN_Message m;
        if (CAN_Interface_Read(m, channel) == 0)
            seen = m.ID == 0x302;
        else
            QThread::msleep(5);
    }
    ASSERT_TRUE(seen);
    QString text;
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0) << text.toStdString();
    EXPECT_TRUE(text.contains(LNG_Get_Text(4016).arg(3))) << text.toStdString();
    // no reset for a sound bus
    EXPECT_EQ(CAN_Interface_Status_Reset(0, text), 0);
    CAN_Interface_Close(channel);
    kiv::can::resetCanGlobals();
}

// ---- a full queue, no acknowledgement, bus-off and the way back --------------------------

QByteArray controllerState(uint8_t state)
{
    QByteArray d(8, '\0');
    d[1] = char(state);
    return d;
}

// vcan0's queue as a plug queueing discipline that lets nothing out.
void plugVcan()
{
    QString out;
    ASSERT_TRUE(sctest::ip({"link", "set", "vcan0", "txqueuelen", "1"}, &out)) << out.toStdString();
    const sctest::Cmd plug = sctest::runCmd("tc", {"qdisc", "add", "dev", "vcan0", "root", "plug"});
    ASSERT_EQ(plug.exitCode, 0) << plug.output.toStdString();
}

struct FullCase {
    const char* name;
    uint32_t injected;          // error frame the controller reported before (0 none)
    uint8_t controller;         // its data[1]
    bool othersFillTheQueue;    // another socket's frames hold the queue
    kiv::can::SocketCanFault kind;
    std::string words;          // in the transport's text
};
void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class SocketCanFullQueue : public SocketCanVcan, public ::testing::WithParamInterface<FullCase> {
protected:
    void TearDown() override
    {
        sctest::runCmd("tc", {"qdisc", "del", "dev", "vcan0", "root"});
        SocketCanVcan::TearDown();
    }
};

// The kernel refuses the frames: the send waits the drain wait for the queue to move and then
// says why it does not, naming the interface; a further send fails at once.
TEST_P(SocketCanFullQueue, IsJudgedByTheKernelsRefusalAndTheControllersReport)
{
    const FullCase& c = GetParam();
    auto t = std::make_unique<kiv::can::SocketCanTransport>("vcan0");
    ASSERT_TRUE(t->open(k500k, {})) << t->errorText();
    EXPECT_EQ(t->drainWait(), kiv::can::kMinDrainWaitMs);
    sctest::RawPeer peer("vcan0");
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    if (c.injected) {
        std::vector<CanFrame> read;
        ASSERT_TRUE(peer.send(CAN_ERR_FLAG | c.injected, controllerState(c.controller)));
        ASSERT_TRUE(busErrorWithin(*t, 3000, &read));
    }
    plugVcan();
    if (c.othersFillTheQueue) {
        int held = 0;
        while (held < 100 && peer.send(0x7EE, QByteArray::fromHex("EE")))
            ++held;
        ASSERT_LT(held, 100) << "the plugged queue took every frame";
    }
    CanFrame f;
    f.id = 0x155;
    f.dlc = 1;
    int sent = 0;
    CanTransport::SendResult r = CanTransport::SendResult::Sent;
    QElapsedTimer took;
    for (; sent < 100; ++sent) {
        took.start();
        r = t->send(f);
        if (r != CanTransport::SendResult::Sent)
            break;
    }
    const qint64 ms = took.elapsed();
    ASSERT_EQ(r, CanTransport::SendResult::QueueFull) << "after " << sent << " frames: " << t->errorText();
    EXPECT_FALSE(t->lost());
    EXPECT_EQ(t->failure().kind, c.kind) << t->errorText();
    EXPECT_NE(t->errorText().find("vcan0"), std::string::npos) << t->errorText();
    EXPECT_NE(t->errorText().find(c.words), std::string::npos) << t->errorText();
    if (c.kind != kiv::can::SocketCanFault::BusOff) {
        // the queue was given its drain wait, and not much more
        EXPECT_GE(ms, qint64(t->drainWait()) - 5);
        EXPECT_LT(ms, qint64(t->drainWait()) + 1500);
        EXPECT_EQ(t->failure().waitedMs, t->drainWait());
    }
    // the program's own words name the interface
    const QString words = kiv::can::socketCanFailureWords(t->failure());
    EXPECT_TRUE(words.contains("CAN-Schnittstelle vcan0")) << words.toStdString();
    took.start();
    EXPECT_EQ(t->send(f), CanTransport::SendResult::QueueFull);
    EXPECT_LT(took.elapsed(), 200) << "a queue judged full was waited on again";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketCanFullQueue,
    ::testing::Values(
        FullCase{"HeldFull", 0, 0, false, kiv::can::SocketCanFault::QueueFull, "the transmit queue is full"},
        FullCase{"HeldFullByAnotherSender", 0, 0, true, kiv::can::SocketCanFault::QueueFull,
                 "the transmit queue is full"},
        FullCase{"NoNodeAcknowledges", CAN_ERR_ACK, 0, false, kiv::can::SocketCanFault::NoAck,
                 "no node acknowledges the frame"},
        FullCase{"TransmitErrorPassive", CAN_ERR_CRTL, CAN_ERR_CRTL_TX_PASSIVE, false, kiv::can::SocketCanFault::NoAck,
                 "no node acknowledges the frame"},
        FullCase{"BusOff", CAN_ERR_BUSOFF, 0, false, kiv::can::SocketCanFault::BusOff, "is bus-off"}),
    [](const ::testing::TestParamInfo<FullCase>& i) { return std::string(i.param.name); });

// Bus-off is said as bus-off until the controller restarts; then the bus error is past and
// the status says the bus had an error and is sound again.
TEST_F(SocketCanVcan, BusOffUntilTheRestartAndTheStatusSaysTheBusIsSoundAgain)
{
    kiv::can::setDriverFolder(sctest::binDir());
    kiv::can::setTransportName(kiv::can::kPcanBasic, 0, "socketcan:vcan0");
    gCanInterface = kiv::can::kPcanBasic;
    gCanApiClients[0].BasicChannel = 0x51;
    int16_t channel = 0;
    QString err;
    int32_t actual = 0;
    ASSERT_EQ(CAN_Interface_Start(0x001C, channel, err, actual), 0) << err.toStdString();
    sctest::RawPeer peer("vcan0");
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    // every frame sent before this one was read: the status has seen them
    auto settled = [&](uint32_t id) {
        EXPECT_TRUE(peer.send(id, QByteArray::fromHex("01")));
        QDeadlineTimer d(3000);
        while (!d.hasExpired()) {
            CAN_Message m;
            if (CAN_Interface_Read(m, channel) == 0 && m.ID == int32_t(id))
                return true;
            QThread::msleep(5);
        }
        return false;
    };
    QString text;
    ASSERT_TRUE(settled(0x310));
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0) << text.toStdString();
    EXPECT_FALSE(text.contains(LNG_Get_Text(4022))) << "a bus never faulty is said to be sound again";

    ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_BUSOFF, QByteArray(8, '\0')));
    ASSERT_TRUE(settled(0x311));
    EXPECT_NE(CAN_Interface_Status(text, 0), 0);
    EXPECT_TRUE(text.contains("Bus-Off")) << text.toStdString();
    // a frame to send is refused at once with the bus-off words
    CAN_Message out{};
    out.ID = 0x155;
    out.LEN = 1;
    int32_t sendTime = 0;
    EXPECT_NE(CAN_Interface_Write(out, channel, sendTime), 0);
    const QString words = kiv::can::socketCanFailureWords(kiv::can::lastSocketCanFailure(kiv::can::kPcanBasic));
    EXPECT_EQ(words, LNG_Get_Text(4020).arg("vcan0")) << words.toStdString();

    // the controller restarted
    ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_RESTARTED, QByteArray(8, '\0')));
    ASSERT_TRUE(settled(0x312));
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0) << text.toStdString();
    EXPECT_TRUE(text.contains(LNG_Get_Text(4022))) << text.toStdString();
    EXPECT_EQ(CAN_Interface_Write(out, channel, sendTime), 0);
    uint32_t id = 0;
    QByteArray data;
    while (peer.receive(id, data, 1000) && id != 0x155) {
    }
    EXPECT_EQ(id, 0x155u) << "the frame after the restart did not leave";

    // error passive marks the bus, the return to error-active clears the mark
    ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_CRTL, controllerState(CAN_ERR_CRTL_TX_PASSIVE)));
    ASSERT_TRUE(settled(0x313));
    EXPECT_NE(CAN_Interface_Status(text, 0), 0) << text.toStdString();
    EXPECT_FALSE(text.contains(LNG_Get_Text(4022))) << text.toStdString();
    ASSERT_TRUE(peer.send(CAN_ERR_FLAG | CAN_ERR_CRTL, controllerState(CAN_ERR_CRTL_ACTIVE)));
    ASSERT_TRUE(settled(0x314));
    EXPECT_EQ(CAN_Interface_Status(text, 0), 0) << text.toStdString();
    EXPECT_TRUE(text.contains(LNG_Get_Text(4022))) << text.toStdString();
    // no reset for a bus that is sound again
    EXPECT_EQ(CAN_Interface_Status_Reset(0, text), 0);
    CAN_Interface_Close(channel);
    kiv::can::resetCanGlobals();
}

// ---- the link ---------------------------------------------------------------------------

struct LinkCase {
    const char* name;
    QString transportIf;                      // the interface the transport names
    std::function<void()> beforeOpen;         // vcan0 is up before
    bool opens;
    std::function<void()> whileOpen;          // after a successful open
    bool lostAfter;                           // the reader sees the link lost
    bool sendFirst = false;                   // afterwards a send comes before any read
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class SocketCanLink : public SocketCanVcan, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SocketCanLink, OpenAndReadSideFollowTheLink)
{
    const LinkCase& c = GetParam();
    if (c.beforeOpen)
        c.beforeOpen();
    std::string why;
    auto t = transportOn(c.transportIf, &why);
    if (!t) {
        // a name refused at once: refused with a text, and never opened
        EXPECT_FALSE(c.opens) << why;
        EXPECT_FALSE(why.empty());
        return;
    }
    const bool opened = t->open(k500k, {});
    ASSERT_EQ(opened, c.opens) << t->errorText();
    if (!opened) {
        EXPECT_NE(t->errorText().find(c.transportIf.left(15).toStdString()), std::string::npos) << t->errorText();
        EXPECT_FALSE(t->isOpen());
        CanFrame f;
        EXPECT_NE(t->send(f), CanTransport::SendResult::Sent);
        return;
    }
    if (c.whileOpen)
        c.whileOpen();
    if (c.lostAfter) {
        // a reader that never sends learns of it
        EXPECT_TRUE(lostWithin(*t, 5000));
        EXPECT_NE(t->errorText().find(c.transportIf.toStdString()), std::string::npos) << t->errorText();
        CanFrame f;
        EXPECT_NE(t->send(f), CanTransport::SendResult::Sent);
        return;
    }
    // the link works again: the channel goes on at once, or it has said the link was lost
    // and the next open brings it back; a send never calls the healthy bus lost
    sctest::RawPeer peer(c.transportIf);
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    CanFrame out;
    out.id = 0x155;
    out.dlc = 1;
    out.data[0] = 0x42;
    if (c.sendFirst) {
        const bool saidLost = t->lost();
        const auto r = t->send(out);
        if (!saidLost) {
            EXPECT_EQ(r, CanTransport::SendResult::Sent) << "a send on the link that is back: " << t->errorText();
        }
        if (r == CanTransport::SendResult::Sent) {
            uint32_t id = 0;
            QByteArray data;
            ASSERT_TRUE(peer.receive(id, data, 3000));
            EXPECT_EQ(id, 0x155u);
        }
    }
    CanFrame pass;
    while (t->receive(pass)) {
    }
    if (t->lost() || !t->isOpen()) {
        t->close();
        ASSERT_TRUE(t->open(k500k, {})) << t->errorText();
    }
    EXPECT_EQ(t->send(out), CanTransport::SendResult::Sent) << t->errorText();
    uint32_t id = 0;
    QByteArray data;
    ASSERT_TRUE(peer.receive(id, data, 3000));
    EXPECT_EQ(id, 0x155u);
    ASSERT_TRUE(peer.send(0x156, QByteArray::fromHex("43")));
    CanFrame in;
    ASSERT_TRUE(receiveWithin(*t, in, 3000));
    EXPECT_EQ(in.id, 0x156u);
    EXPECT_FALSE(t->lost()) << t->errorText();
}

void ipOrFail(const QStringList& args)
{
    QString out;
    EXPECT_TRUE(sctest::ip(args, &out)) << args.join(' ').toStdString() << ": " << out.toStdString();
}

void downAndUp()
{
    ipOrFail({"link", "set", "vcan0", "down"});
    QThread::msleep(100);
    ipOrFail({"link", "set", "vcan0", "up"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketCanLink,
    ::testing::Values(
        LinkCase{"Missing", "kivnone0", nullptr, false, nullptr, false},
        // 16 characters; the kernel takes 15, and an interface of the first 15 exists
        LinkCase{"NameTooLong", "kivcan012345678X",
                 [] {
                     QString why;
                     EXPECT_TRUE(sctest::makeVcan("kivcan012345678", &why)) << why.toStdString();
                 },
                 false, nullptr, false},
        LinkCase{"SetDownWhileOpen", "vcan0", nullptr, true, [] { ipOrFail({"link", "set", "vcan0", "down"}); }, true},
        LinkCase{"RemovedWhileOpen", "vcan0", nullptr, true, [] { ipOrFail({"link", "del", "dev", "vcan0"}); }, true},
        LinkCase{"DownAndUpAgainThenRead", "vcan0", nullptr, true, downAndUp, false},
        LinkCase{"DownAndUpAgainThenSend", "vcan0", nullptr, true, downAndUp, false, true}),
    [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

// With the right to configure the network the open may bring the link up; it never opens a
// link that is down and lets the first send fail.
TEST_F(SocketCanVcan, DownAtOpenFailsWithItsReasonOrOpensTheLinkUp)
{
    QString out;
    ASSERT_TRUE(sctest::ip({"link", "set", "vcan0", "down"}, &out)) << out.toStdString();
    std::string why;
    auto t = transportOn("vcan0", &why);
    ASSERT_TRUE(t) << why;
    if (!t->open(k500k, {})) {
        EXPECT_NE(t->errorText().find("vcan0"), std::string::npos) << t->errorText();
        EXPECT_FALSE(t->isOpen());
        return;
    }
    EXPECT_TRUE(sctest::timingOf("vcan0").up);
    sctest::RawPeer peer("vcan0");
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    CanFrame f;
    f.id = 0x177;
    f.dlc = 1;
    EXPECT_EQ(t->send(f), CanTransport::SendResult::Sent) << t->errorText();
    uint32_t id = 0;
    QByteArray data;
    ASSERT_TRUE(peer.receive(id, data, 3000));
    EXPECT_EQ(id, 0x177u);
}

TEST_F(SocketCanVcan, TooLongNameOpensNoOtherInterface)
{
    QString why;
    ASSERT_TRUE(sctest::makeVcan("kivcan012345678", &why)) << why.toStdString();
    sctest::RawPeer shorter("kivcan012345678");
    ASSERT_TRUE(shorter.ok());
    std::string text;
    auto t = transportOn("kivcan012345678X", &text);
    if (t) {
        EXPECT_FALSE(t->open(k500k, {}));
        CanFrame f;
        f.id = 0x11;
        t->send(f);
    }
    uint32_t id = 0;
    QByteArray data;
    EXPECT_FALSE(shorter.receive(id, data, 500)) << "a frame reached the interface of the shortened name";
    sctest::removeLink("kivcan012345678");
}

TEST_F(SocketCanVcan, FrameOfLengthNineIsRefusedAndTheChannelStaysOpen)
{
    std::string why;
    auto t = transportOn("vcan0", &why);
    ASSERT_TRUE(t) << why;
    ASSERT_TRUE(t->open(k500k, {})) << t->errorText();
    sctest::RawPeer peer("vcan0");
    ASSERT_TRUE(peer.ok());
    CanFrame bad;
    bad.id = 0x99;
    bad.dlc = 9;
    const auto r = t->send(bad);
    EXPECT_NE(r, CanTransport::SendResult::Sent);
    EXPECT_NE(r, CanTransport::SendResult::Lost);
    EXPECT_TRUE(t->isOpen());
    EXPECT_FALSE(t->lost());
    CanFrame good;
    good.id = 0x9A;
    good.dlc = 1;
    good.data[0] = 1;
    EXPECT_EQ(t->send(good), CanTransport::SendResult::Sent) << t->errorText();
    uint32_t id = 0;
    QByteArray data;
    ASSERT_TRUE(peer.receive(id, data, 3000));
    EXPECT_EQ(id, 0x9Au) << "the refused frame went onto the bus";
    EXPECT_FALSE(peer.receive(id, data, 200));
}

} // namespace
