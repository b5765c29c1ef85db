// The relay matrix on the virtual bus against its simulator: request and reply with the
// simulator's faults, the frames of every mode, what the coupled module sees, the one-mode
// rule and the bridge's power action.
#include "production/bridge/production_ext.h"
#include "production/production_log.h"
#include "production/relaymatrix/progbox_switch.h"
#include "tests/production/relaymatrix_fixture.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_production.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using namespace kivtest::relay;

class RelayBus : public BoxBusTest {};

// One fault of the matrix with its expected outcome. The number of frames shows whether the
// request was repeated, and the time limits show how long the caller was held.
struct RequestCase {
    const char* what;
    std::function<void(kiv::sim::RelayKnobs&)> knob;
    int16_t result;
    size_t frames;        // requests the matrix saw
    int minMs, maxMs;     // time of the call
    const char* error;
};

TEST_F(RelayBus, RequestAgainstAFaultyMatrix)
{
    startBox(molexProduct());
    const char* timeout = "Ist die Programmierbox wirklich angeschlossen und eingeschaltet? Timeout / RelaisMatrix_Request()";
    const char* wrong = "Fehler beim Überprüfen der Rückantwort der RelaisMatrix";
    // A missing or unusable reply costs two attempts of about 500 ms each, so result 1 comes after
    // 950 to 1500 ms with two frames. A reply with wrong content ends the call at once with 6 and
    // is not repeated. A reply after 600 ms misses the first wait but arrives during the second,
    // so the result is 0 although two frames went out.
    const RequestCase cases[] = {
        {"answers", [](auto&) {}, 0, 1, 0, 300, ""},
        {"silent", [](auto& k) { k.silent = true; }, 1, 2, 950, 1500, timeout},
        {"reply DLC 7", [](auto& k) { k.shortReply = true; }, 1, 2, 950, 1500, timeout},
        {"extended reply", [](auto& k) { k.extendedReply = true; }, 1, 2, 950, 1500, timeout},
        {"wrong echo", [](auto& k) { k.wrongEcho = true; }, 6, 1, 0, 300, wrong},
        {"a requested bit missing", [](auto& k) { k.dropRequestedBit = true; }, 6, 1, 0, 300, wrong},
        {"reply after 600 ms", [](auto& k) { k.replyDelayMs = 600; }, 0, 2, 550, 1000, ""},
    };
    // Fills sendTimes with the time at which the program writes each request, apart from the log
    // of the matrix, which also contains the delay of the bus.
    timeRequestsAtTheSender();
    for (const RequestCase& c : cases) {
        // The knobs go back to their defaults before the row sets its own, or the fault of the row
        // before would still be active.
        knobs([&](kiv::sim::RelayKnobs& k) {
            k = kiv::sim::RelayKnobs{};
            c.knob(k);
        });
        box->withMatrix([](kiv::sim::SimRelayMatrix& m) { m.clearLog(); });
        QString err;
        sendTimes.clear();
        QElapsedTimer t;
        t.start();
        const int16_t r = RelaisMatrix_LED_Set(4, 2, err);
        const qint64 ms = t.elapsed();
        // Copied right after the call. The matrix log is read only after the sleep, so that a late
        // request would still be counted.
        const std::vector<uint32_t> sent = sendTimes;
        QThread::msleep(700);   // late replies land before the next case
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(err, QString::fromUtf8(c.error)) << c.what;
        EXPECT_EQ(requests().size(), c.frames) << c.what;
        // the repeat's wait as the program timed it, whatever the bus took to deliver
        ASSERT_EQ(sent.size(), c.frames) << c.what;
        if (sent.size() == 2) {
            // The difference between the two writes is the wait before the repeat: at least the
            // 500 ms of the timeout, with 300 ms to spare for a busy machine.
            const auto gap = int(sent[1] - sent[0]);
            EXPECT_GE(gap, 500) << c.what;
            EXPECT_LE(gap, 800) << c.what;
        }
        EXPECT_GE(ms, c.minMs) << c.what;
        EXPECT_LE(ms, c.maxMs) << c.what;
    }
}

TEST_F(RelayBus, ConnectRestartDisconnectFramesAndTheModule)
{
    kiv::sim::ModuleConfig mod = kivtest::modsimModule(77);
    startBox(molexProduct(), {mod});
    initProduct();
    withModule([](kiv::sim::SimModule& m) { EXPECT_FALSE(m.powered()) << "the box holds no relay yet"; });
    QString err;
    // GND 1 -> bus 1, 12 V 12 -> bus 3, CAN_H 9 -> bus 9, CAN_L 10 -> bus 2, bootloader 7 -> bus 7 on GND.
    const auto connected = relays({{1, 1}, {2, 3}, {4, 9}, {5, 2}, {1, 7}});
    ASSERT_EQ(RelaisMatrix_Mode(RM_CONNECT_ALL, 0, err), 0) << err.toStdString();
    // Modes 1 and 2 open and close the given relays, 4 and 5 switch LEDs on and off. The pin's 12
    // V relay is opened first, because the connect frame puts the same bus 7 on GND. LED bit 8
    // goes on before the relays, and LED bit 2 goes off after them.
    EXPECT_EQ(requests(), (std::vector<Sent>{{1, relays({{2, 7}})}, {4, led(8)}, {2, connected}, {5, led(2)}}));
    EXPECT_TRUE(outputs().powered);
    EXPECT_TRUE(outputs().onCan);
    EXPECT_FALSE(outputs().hwBlHigh);
    withModule([](kiv::sim::SimModule& m) {
        EXPECT_TRUE(m.powered());
        EXPECT_TRUE(m.onBus());
        EXPECT_FALSE(m.hwBootloaderPin());
    });

    clearLog();
    timeRequestsAtTheSender();
    // Old waits are dropped, so that front and back below belong to this restart.
    waits.clear();
    ASSERT_EQ(RelaisMatrix_Mode(RM_RESTART_HW_BL, 0, err), 0) << err.toStdString();
    const auto supplyAndPin = relays({{2, 3}, {2, 7}});
    // The pin's GND relay opens first, then supply and pin go off together and come back together.
    // The pin is thus already high when the module gets its supply, which is how it starts in its
    // bootloader.
    EXPECT_EQ(requests(), (std::vector<Sent>{{1, relays({{1, 7}})}, {1, supplyAndPin}, {2, supplyAndPin}}));
    // the program's waits lie between its writes of the second and the third request
    ASSERT_FALSE(waits.empty());
    // Counted from the start of the first wait to the end of the last: a second, less 10 ms for
    // the rounding of the timer.
    EXPECT_GE(int(waits.back().second - waits.front().first), 990) << "the supply stays off for a second";
    withModule([](kiv::sim::SimModule& m) {
        EXPECT_TRUE(m.powered());
        EXPECT_TRUE(m.hwBootloaderPin());
        EXPECT_TRUE(m.inBootloader()) << "restarted with its bootloader pin held";
    });

    clearLog();
    ASSERT_EQ(RelaisMatrix_Mode(RM_RESTART, 0, err), 0) << err.toStdString();
    const auto supplyAndGnd = relays({{2, 3}, {1, 7}});
    // The mirror image of the restart before: the pin's 12 V relay opens, and the pin comes back
    // on GND with the supply, so the module starts normally.
    EXPECT_EQ(requests(), (std::vector<Sent>{{1, relays({{2, 7}})}, {1, supplyAndGnd}, {2, supplyAndGnd}}));
    EXPECT_FALSE(outputs().hwBlHigh);

    clearLog();
    ASSERT_EQ(RelaisMatrix_Mode(RM_LED_STAT_ON, 0, err), 0);
    EXPECT_EQ(leds() & 2, 2);
    ASSERT_EQ(RelaisMatrix_Mode(RM_LED_STAT_OFF, 0, err), 0);
    EXPECT_EQ(leds() & 2, 0);
    ASSERT_EQ(RelaisMatrix_Mode(RM_DISCONNECT_ALL, 0, err), 0) << err.toStdString();
    // The first two frames belong to the LED calls above. The disconnect itself is mode 0, which
    // needs no relay list, followed by 14 = 8 + 4 + 2, which switches off all three LED bits.
    EXPECT_EQ(requests(), (std::vector<Sent>{{4, led(2)}, {5, led(2)}, {0, {}}, {5, led(14)}}));
    EXPECT_EQ(leds(), 0);
    EXPECT_FALSE(outputs().powered);
    withModule([](kiv::sim::SimModule& m) {
        EXPECT_FALSE(m.powered());
        EXPECT_FALSE(m.onBus());
    });
    EXPECT_EQ(damage(), "") << "no bus was on a supply and on GND, 12 V and 24 V never together";
}

TEST_F(RelayBus, ConnectWithTheBootloaderPinAfterANormalConnect)
{
    startBox(molexProduct(), {kivtest::modsimModule(77)});
    initProduct();
    QString err;
    // Leaves the pin's bus 7 on GND, the state from which the second connect has to start.
    ASSERT_EQ(RelaisMatrix_Mode(RM_CONNECT_ALL, 0, err), 0) << err.toStdString();
    clearLog();
    // The pin's GND relay is on in the matrix; it is opened first, so the guard lets the supply on.
    ASSERT_EQ(RelaisMatrix_Mode(RM_CONNECT_ALL_HW_BL, 0, err), 0) << err.toStdString();
    // Compared with the normal connect, the first frame opens the pin's GND relay instead of its
    // 12 V relay, and the connect frame contains {2, 7} instead of {1, 7}. Without the first frame
    // bus 7 would be on GND and 12 V at once.
    EXPECT_EQ(requests(), (std::vector<Sent>{{1, relays({{1, 7}})},
                                             {4, led(8)},
                                             {2, relays({{1, 1}, {2, 3}, {4, 9}, {5, 2}, {2, 7}})},
                                             {5, led(2)}}));
    EXPECT_TRUE(outputs().hwBlHigh);
    EXPECT_EQ(damage(), "");
}

TEST_F(RelayBus, CanSwitchProductsSetTheirBitsInTheConnectFrame)
{
    WERKSDATEN_STR p = molexProduct();
    p.RelMatrix_CAN_Type = "CAN_SW";
    // Without a bootloader pin there is no relay to open in advance, so the leading mode 1 frame
    // is not expected either.
    p.RelMatrix_P_HW_BL.clear();
    p.RelMatrix_P_24V = "12";   // 24 V on bus 3 instead of 12 V
    p.RelMatrix_P_12V.clear();
    startBox(p);
    initProduct();
    QString err;
    ASSERT_EQ(RelaisMatrix_Mode(RM_CONNECT_ALL, 0, err), 0) << err.toStdString();
    const std::vector<Sent> sent = requests();
    ASSERT_EQ(sent.size(), 2u) << "no SW_Mode 4 frame";
    EXPECT_EQ(sent[0].mode, 2);
    // Byte 6 has to hold 128 and the 24 V relay of bus 3, whose bit in the byte is its relay
    // number modulo 8. The shift binds before the OR, so the two bits are added up as written.
    EXPECT_EQ(sent[0].bytes[6], 128 | 1 << (kiv::sim::SimRelayMatrix::relayOf(3, 3) % 8));
    EXPECT_EQ(sent[1], (Sent{5, led(2)}));
}

TEST_F(RelayBus, NoAnswerToTheDisconnect)
{
    startBox(molexProduct());
    initProduct();
    knobs([](kiv::sim::RelayKnobs& k) { k.silent = true; });
    QString err;
    EXPECT_EQ(RelaisMatrix_Mode(RM_DISCONNECT_ALL, 0, err), 1);
    EXPECT_TRUE(err.endsWith(" bei Funktion RM_DISCONNECT_ALL")) << err.toStdString();
    // The two equal frames are the request and its one repeat. The LED frame of a normal
    // disconnect would follow only after an answer.
    EXPECT_EQ(requests(), (std::vector<Sent>{{0, {}}, {0, {}}})) << "the LED frame is not sent";
}

TEST_F(RelayBus, RestartChangesTheMainBaudWhileTheSupplyIsOff)
{
    startBox(molexProduct());
    initProduct();
    ASSERT_EQ(start(0x001C, 0), 0) << err.toStdString();   // 500k
    std::vector<int> sleeps;
    RelayMatrixClock c;
    // Notes each wait but still sleeps, since the simulated matrix needs real time to answer.
    c.sleep = [&](int ms) {
        sleeps.push_back(ms);
        QThread::msleep(ulong(ms));
    };
    setRelayMatrixClock(c);
    QString e;
    ASSERT_EQ(RelaisMatrix_Mode(RM_RESTART, 5, e), 0) << e.toStdString();   // 125k
    EXPECT_EQ(gCanApiClients[0].BaudCode, 0x031C);
    EXPECT_EQ(gPeakBaudRate, 0x031C);
    // The ten waits of 100 ms are the second without supply. The 50 ms appear whenever a baud
    // number is given, and the 300 ms only when the baud really changes, here from 500k to 125k.
    // Later the same number gives 50 + 10 x 100, and number 0 just the ten.
    EXPECT_EQ(sleeps, (std::vector<int>{50, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 300}));
    sleeps.clear();
    ASSERT_EQ(RelaisMatrix_Mode(RM_RESTART, 5, e), 0);
    EXPECT_EQ(sleeps, (std::vector<int>{50, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}))
        << "no status wait when the baud stayed";
    sleeps.clear();
    ASSERT_EQ(RelaisMatrix_Mode(RM_RESTART, 0, e), 0);
    EXPECT_EQ(sleeps.size(), 10u) << "baud number 0 leaves the main CAN alone";
}

TEST_F(RelayBus, ASecondModeWhileOneWaitsIsRefused)
{
    startBox(molexProduct());
    initProduct();
    gProductionProgBoxActive = 1;
    kiv::production::resetProductionLog();
    bool pressed = false;
    RelayMatrixClock c;
    // Runs while the first ON waits for its reply. The flag lets the second click through once;
    // without it each further wait would click again.
    c.idle = [&](int ms) {
        if (!pressed) {
            pressed = true;
            // The operator presses ON again while the first ON waits for its reply.
            kiv::production::relayButtonClick(RM_CONNECT_ALL, false);
        }
        // The replacement still has to wait on channel 1, or the first ON would lose the wait in
        // which its reply arrives.
        CAN_Interface_Wait(1, ms);
    };
    setRelayMatrixClock(c);
    kiv::production::relayButtonClick(RM_CONNECT_ALL, false);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(outputs().powered) << "the first ON went through";
    // Four requests are just what one connect sends, see RM_CONNECT_ALL above.
    EXPECT_EQ(requests().size(), 4u) << "the second sent nothing";
    EXPECT_TRUE(productionStation().gProdLogText.contains("Fehler bei RM_CONNECT_ALL: Die Relaismatrix führt noch RM_CONNECT_ALL aus."))
        << productionStation().gProdLogText.toStdString();
    // The lock has to be free again after the first mode, or every later mode would be refused.
    EXPECT_FALSE(kiv::relaymatrix::modeRunning());
}

TEST_F(RelayBus, PowerActionRunsTheModeWithTheBox)
{
    startBox(molexProduct(), {kivtest::modsimModule(77)});
    initProduct();
    QString err;
    gProductionProgBoxActive = 0;
    // Without the box the action reports success and not an error, so a caller can run the same
    // steps at a station that has none.
    EXPECT_EQ(Production_Ext_Power_Action(0, 1, QString(), err, 0), 0);
    EXPECT_TRUE(requests().empty()) << "without the box nothing goes to the matrix";
    gProductionProgBoxActive = 1;
    ASSERT_EQ(Production_Ext_Power_Action(0, 1, QString(), err, 0), 0) << err.toStdString();
    EXPECT_TRUE(outputs().hwBlHigh) << "RM_CONNECT_ALL with the bootloader flag is RM_CONNECT_ALL_HW_BL";
    clearLog();
    // Action 0 connects, 3 restarts and 2 disconnects. The second argument chooses the bootloader
    // variant of the first two.
    ASSERT_EQ(Production_Ext_Power_Action(3, 1, QString(), err, 0), 0) << err.toStdString();
    EXPECT_EQ(requests().size(), 3u) << "RM_RESTART_HW_BL: the pin's GND relay opened, supply off, supply on";
    ASSERT_EQ(Production_Ext_Power_Action(2, 0, QString(), err, 0), 0);
    EXPECT_FALSE(outputs().powered);
    EXPECT_EQ(damage(), "");
}

} // namespace
