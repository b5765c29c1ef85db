// The relay-matrix simulator: its answers, knobs, frame log, what the plugged-in module
// sees and the damage mark; and kiv-modsim's relay-matrix mode as a process.
#include "can/transport/virtual_bus_client.h"
#include "can/transport/virtual_bus_hub.h"
#include "sim/sim_relay_matrix.h"
#include "sim/sim_relay_options.h"
#include "tests/common/modsim_bus.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using kiv::sim::SimRelayMatrix;

// The relay matrix is tested on two levels: most tests feed frames straight into a SimRelayMatrix,
// and the last one runs kiv-modsim and reaches it over a bus hub. request() puts the mode into
// byte 0 and seven bytes of data behind it, relay() makes the data that selects one relay, and
// answer() passes a frame in and takes the single reply out. The direct tests hand the time in
// milliseconds to receive() and takeDue(), so delays are checked without waiting.
CAN_Message request(uint8_t mode, std::array<uint8_t, 7> bytes = {})
{
    CAN_Message m;
    m.ID = 998;
    m.LEN = 8;
    m.DATA[0] = mode;
    for (int i = 0; i < 7; ++i)
        m.DATA[i + 1] = bytes[size_t(i)];
    return m;
}

// Relay k is bit k % 8 of byte k / 8. Com 3 on bus 9 is relay 53, so byte 6 gets bit 5, value 32;
// in the frame that is DATA[7], as the mode comes first.
std::array<uint8_t, 7> relay(int com, int bus)
{
    std::array<uint8_t, 7> b{};
    const int k = SimRelayMatrix::relayOf(com, bus);
    b[size_t(k / 8)] = uint8_t(1 << (k % 8));
    return b;
}

// Fits only a matrix without reply delay, because the reply is fetched at the time of the request.
// An empty result gives a default message after the failed check, so due[0] is not read out of
// range.
CAN_Message answer(SimRelayMatrix& m, const CAN_Message& q, uint64_t at = 0)
{
    m.receive(q, at);
    const auto due = m.takeDue(at);
    EXPECT_EQ(due.size(), 1u);
    return due.empty() ? CAN_Message{} : due[0];
}

TEST(RelayMatrixSim, AnswersWithItsRelaysAndLeds)
{
    SimRelayMatrix m;
    // Mode 2 switches the named relays on and mode 1 switches them off; the reply shows the state
    // of all relays, not just the requested ones.
    CAN_Message r = answer(m, request(2, relay(3, 9)));
    EXPECT_EQ(r.ID, 1254);
    EXPECT_EQ(r.LEN, 8);
    EXPECT_EQ(r.MSGTYPE, MSGTYPE_STANDARD);
    EXPECT_EQ(r.DATA[0], 2);
    EXPECT_EQ(r.DATA[7], 32) << "relay 53";
    r = answer(m, request(2, relay(4, 1)));
    EXPECT_EQ(r.DATA[1], 1);
    EXPECT_EQ(r.DATA[7], 32) << "the others keep their state";
    r = answer(m, request(1, relay(3, 9)));
    EXPECT_EQ(r.DATA[7], 0);
    EXPECT_EQ(r.DATA[1], 1);
    // Modes 4 and 5 do the same for the LEDs: 10 sets bits 1 and 3, then clearing 2 leaves 8.
    r = answer(m, request(4, {10}));
    EXPECT_EQ(r.DATA[1], 10);
    EXPECT_EQ(m.leds(), 10);
    r = answer(m, request(5, {2}));
    EXPECT_EQ(r.DATA[1], 8);
    // Mode 0 opens every relay whatever its data says; the 255 bytes must not switch anything on.
    r = answer(m, request(0, {255, 255}));
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(r.DATA[i], 0);
    EXPECT_EQ(m.leds(), 8) << "SW_Mode 0 switches relays only";
    // Not a request: other identifiers, extended, wrong length, mode 6.
    CAN_Message other = request(2, relay(1, 1));
    other.ID = 999;
    m.receive(other, 0);
    CAN_Message ext = request(2, relay(1, 1));
    ext.MSGTYPE = MSGTYPE_EXTENDED;
    m.receive(ext, 0);
    CAN_Message shortFrame = request(2, relay(1, 1));
    shortFrame.LEN = 7;
    m.receive(shortFrame, 0);
    m.receive(request(6), 0);
    // One look is enough for all four frames above, since a reply to one of them would still be
    // waiting here.
    EXPECT_TRUE(m.takeDue(0).empty());
    EXPECT_FALSE(m.relay(1, 1));
}

TEST(RelayMatrixSim, KnobsAndTheLog)
{
    // The last four fields are the expected DATA[0], LEN, MSGTYPE and DATA[2] of the reply; rows
    // without an answer leave them unused. Com 1 on bus 1 is relay 9, bit 1 of the second mask
    // byte, hence the 2 in DATA[2].
    struct Case {
        const char* what;
        std::function<void(kiv::sim::RelayKnobs&)> knob;
        bool answers;
        uint8_t echo, len, type, byte2;
    };
    const Case cases[] = {
        {"normal", [](auto&) {}, true, 2, 8, MSGTYPE_STANDARD, 2},
        {"silent", [](auto& k) { k.silent = true; }, false, 0, 0, 0, 0},
        {"wrong echo", [](auto& k) { k.wrongEcho = true; }, true, 3, 8, MSGTYPE_STANDARD, 2},
        {"bit missing", [](auto& k) { k.dropRequestedBit = true; }, true, 2, 8, MSGTYPE_STANDARD, 0},
        {"DLC 7", [](auto& k) { k.shortReply = true; }, true, 2, 7, MSGTYPE_STANDARD, 2},
        {"extended", [](auto& k) { k.extendedReply = true; }, true, 2, 8, MSGTYPE_EXTENDED, 2},
        {"silent after 0", [](auto& k) { k.silentAfter = 0; }, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SimRelayMatrix m;
        c.knob(m.knobs());
        m.receive(request(2, relay(1, 1)), 100);
        const auto due = m.takeDue(100);
        ASSERT_EQ(due.size(), c.answers ? 1u : 0u) << c.what;
        // Checked before the continue, so that the silent rows are covered as well.
        EXPECT_TRUE(m.relay(1, 1)) << c.what << ": the relay switches even when no answer comes";
        if (!c.answers)
            continue;
        EXPECT_EQ(due[0].DATA[0], c.echo) << c.what;
        EXPECT_EQ(due[0].LEN, c.len) << c.what;
        EXPECT_EQ(due[0].MSGTYPE, c.type) << c.what;
        EXPECT_EQ(due[0].DATA[2], c.byte2) << c.what;
        // The log holds the request first and the reply second, the reply stamped with the time it
        // was due.
        ASSERT_EQ(m.log().size(), 2u) << c.what;
        EXPECT_FALSE(m.log()[0].fromMatrix);
        EXPECT_TRUE(m.log()[1].fromMatrix);
        EXPECT_EQ(m.log()[1].ms, 100u);
    }
    SimRelayMatrix late;
    // Received at 1000 with a delay of 600, the reply is due at 1600: not yet at 1599, but at 1600
    // itself.
    late.knobs().replyDelayMs = 600;
    late.receive(request(4, {2}), 1000);
    EXPECT_TRUE(late.takeDue(1599).empty());
    EXPECT_EQ(late.takeDue(1600).size(), 1u);
    SimRelayMatrix few;
    // silentAfter counts the replies still given: of three requests the first two are answered.
    // With 0, as in the table above, even the first stays without one.
    few.knobs().silentAfter = 2;
    for (int i = 0; i < 3; ++i)
        few.receive(request(4, {2}), 0);
    EXPECT_EQ(few.takeDue(0).size(), 2u);
}

TEST(RelayMatrixSim, WhatTheModuleSeesAndTheDamageMark)
{
    // The bus each module line hangs on. The rows below pair a com line with a bus: com 1 is GND,
    // 2 is 12 V, 3 is 24 V, 4 is CAN_H and 5 is CAN_L.
    kiv::sim::BoxWiring w;
    w.supply = {3};
    w.ground = {1};
    w.canH = 9;
    w.canL = 2;
    w.hwBl = 7;
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> on;
        bool powered, onCan, pin;
        const char* damage;
    };
    // Power needs both a supply and ground, and CAN needs both lines the right way round. The
    // damage rows use buses 4 and 5, which carry no module line: a short counts wherever it
    // happens, and 12 V with 24 V counts even on separate buses.
    const Case cases[] = {
        {"nothing", {}, false, false, false, ""},
        {"supply without ground", {{2, 3}}, false, false, false, ""},
        {"12 V and ground", {{2, 3}, {1, 1}}, true, false, false, ""},
        {"24 V and ground", {{3, 3}, {1, 1}}, true, false, false, ""},
        {"CAN lines", {{4, 9}, {5, 2}}, false, true, false, ""},
        {"CAN_H only", {{4, 9}}, false, false, false, ""},
        {"CAN lines swapped", {{4, 2}, {5, 9}}, false, false, false, ""},
        {"pin on the supply", {{2, 7}}, false, false, true, ""},
        {"pin on GND", {{1, 7}}, false, false, false, ""},
        {"a bus on GND and 12 V", {{1, 4}, {2, 4}}, false, false, false, "bus 4 on GND and on a supply"},
        {"12 V and 24 V", {{2, 3}, {3, 5}}, false, false, false, "12 V and 24 V at once"},
    };
    for (const Case& c : cases) {
        SimRelayMatrix m;
        m.setWiring(w);
        // Each request adds one relay, because mode 2 leaves the others as they are.
        for (auto [com, bus] : c.on)
            m.receive(request(2, relay(com, bus)), 0);
        const auto o = m.outputs();
        EXPECT_EQ(o.powered, c.powered) << c.what;
        EXPECT_EQ(o.onCan, c.onCan) << c.what;
        EXPECT_EQ(o.hwBlHigh, c.pin) << c.what;
        EXPECT_EQ(m.damage(), QString::fromLatin1(c.damage)) << c.what;
        // Opening all relays removes the cause, yet damaged() must still tell that it happened.
        m.receive(request(0), 0);
        EXPECT_EQ(m.damaged(), *c.damage != 0) << c.what << ": the mark stays";
    }
}

TEST(RelayMatrixSim, OptionsAndControlLines)
{
    QStringList args{"--serial", "5", "--relay-matrix", "--rm-supply", "3,4", "--rm-ground", "1", "--rm-can-h", "9",
                     "--rm-can-l", "2", "--rm-hw-bl", "7", "--rm-delay", "600", "--rm-dlc7", "--count", "1"};
    kiv::sim::RelayOptions o;
    QString err;
    // takeRelayOptions() removes what it understands from the list and leaves the other options in
    // their order.
    ASSERT_TRUE(kiv::sim::takeRelayOptions(args, o, err)) << err.toStdString();
    EXPECT_EQ(args, (QStringList{"--serial", "5", "--count", "1"}));
    EXPECT_TRUE(o.enabled);
    EXPECT_EQ(o.wiring.supply, (std::vector<int>{3, 4}));
    EXPECT_EQ(o.wiring.hwBl, 7);
    EXPECT_EQ(o.knobs.replyDelayMs, 600);
    EXPECT_TRUE(o.knobs.shortReply);
    struct Bad {
        QStringList args;
        const char* error;
    };
    // Bus 10 is refused where 9 was accepted above. An unknown name starting with --rm- is an
    // error and is not left in the list like other foreign options.
    for (const Bad& b : {Bad{{"--rm-can-h", "10"}, "bad value for --rm-can-h: 10"},
                         Bad{{"--rm-supply"}, "--rm-supply needs a value"},
                         Bad{{"--rm-colour", "1"}, "unknown option --rm-colour"}}) {
        QStringList a = b.args;
        kiv::sim::RelayOptions x;
        EXPECT_FALSE(kiv::sim::takeRelayOptions(a, x, err));
        EXPECT_EQ(err, b.error);
    }
    {
        QStringList a{"--relay-matrix", "--rm-socketcan", "can1"};
        kiv::sim::RelayOptions x;
        ASSERT_TRUE(kiv::sim::takeRelayOptions(a, x, err)) << err.toStdString();
        EXPECT_EQ(x.socketCan, QStringLiteral("can1"));
        EXPECT_TRUE(a.isEmpty());
        EXPECT_TRUE(kiv::sim::relayUsage().contains("--rm-socketcan IFACE"));
        // This name has 17 characters; a Linux interface name holds at most 15.
        QStringList tooLong{"--rm-socketcan", "can1_but_longer_x"};
        EXPECT_FALSE(kiv::sim::takeRelayOptions(tooLong, x, err));
        EXPECT_TRUE(err.contains("15 characters")) << err.toStdString();
    }
    SimRelayMatrix m;
    EXPECT_EQ(kiv::sim::applyRelayControl(m, "rm knob silent 1"), "ok");
    EXPECT_TRUE(m.knobs().silent);
    EXPECT_TRUE(kiv::sim::applyRelayControl(m, "rm knob loud 1").startsWith("error:"));
    // The silent knob set above holds back replies on the bus only; control lines are still
    // answered.
    EXPECT_EQ(kiv::sim::applyRelayControl(m, "rm state"),
              "mask 00 00 00 00 00 00 00 leds 0 power 0 can 0 pin 0 damage none");
}

TEST(RelayMatrixProcess, TheSimulatorProgramRunsABoxCoupledToItsModule)
{
    kiv::can::VirtualBusHub hub;
    std::string e;
    ASSERT_TRUE(hub.start({}, &e)) << e;
    QProcess p;
    p.setProgram(kivtest::modsimBinDir() + "/kiv-modsim");
    p.setArguments({"--serial", "77", "--relay-matrix", "--rm-supply", "3", "--rm-ground", "1", "--rm-can-h", "9",
                    "--rm-can-l", "2", "--rm-hw-bl", "7", "--hub", QString::fromStdString(hub.address())});
    p.start();
    ASSERT_TRUE(p.waitForStarted(3000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !out.contains("ready\n")) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("ready\n")) << out.toStdString() << p.readAllStandardError().toStdString();
    kiv::can::VirtualBusClient box, main;
    ASSERT_TRUE(box.open("progbox", 0x031C, {}, hub.address()));
    ASSERT_TRUE(main.open("main", 0x001C, {}, hub.address()));
    // Sends one request and waits up to 2 s for a frame with the reply's identifier, skipping
    // others. It does not look at the reply's data; the state line and the log do that.
    auto send = [&](uint8_t mode, std::array<uint8_t, 7> bytes) {
        kiv::can::CanFrame f;
        f.id = 998;
        f.dlc = 8;
        f.data[0] = mode;
        for (int i = 0; i < 7; ++i)
            f.data[i + 1] = bytes[size_t(i)];
        box.send(f);
        kiv::can::CanFrame r;
        QElapsedTimer w;
        w.start();
        while (w.elapsed() < 2000) {
            if (box.receive(r) && r.id == 1254)
                return true;
            box.wait(20);
        }
        return false;
    };
    auto control = [&](const QByteArray& line) {
        p.write(line + "\n");
        QElapsedTimer w;
        w.start();
        while (w.elapsed() < 3000 && !p.canReadLine())
            p.waitForReadyRead(50);
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    // The five relays are merged into one mask, so a single frame supplies the module, joins it to
    // CAN and raises its pin.
    std::array<uint8_t, 7> all{};
    for (auto [com, bus] : {std::pair{1, 1}, {2, 3}, {4, 9}, {5, 2}, {2, 7}}) {
        const auto b = relay(com, bus);
        for (int i = 0; i < 7; ++i)
            all[size_t(i)] |= b[size_t(i)];
    }
    ASSERT_TRUE(send(2, all));
    // The mask has five bits for the five relays: 03 holds two, and 08, 20 and 02 one each.
    EXPECT_EQ(control("rm state"), "mask 00 03 08 20 02 00 00 leds 0 power 1 can 1 pin 1 damage none");
    ASSERT_TRUE(send(0, {}));
    EXPECT_TRUE(control("rm state").contains("power 0 can 0 pin 0"));
    p.write("rm log\n");
    QByteArray log;
    QElapsedTimer w;
    w.start();
    // The log takes several lines, so control() does not fit. Two requests and their two replies
    // make the four lines waited for.
    while (w.elapsed() < 3000 && log.count('\n') < 4) {
        p.waitForReadyRead(50);
        log += p.readAllStandardOutput();
    }
    EXPECT_TRUE(log.contains("> 998 02 00 03 08 20 02 00 00")) << log.toStdString();
    EXPECT_TRUE(log.contains("< 1254 02 00 03 08 20 02 00 00")) << log.toStdString();
    p.write("quit\n");
    EXPECT_TRUE(p.waitForFinished(5000));
    hub.stop();
}

} // namespace
