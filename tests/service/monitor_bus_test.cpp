// The CAN monitor on the virtual bus: the simulated module's application frames shown, a
// fully loaded paced bus decoded without losing a frame, and a sent value read by a scripted
// responder that answers only the exact frame expected.
#include "flasher/automaton/can_automaton.h"
#include "moduletest/modtest_receiver.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "windows/service/monitor/frm_modultest_edit.h"
#include "windows/service/monitor/monitor_model.h"
#include "windows/service/monitor/monitor_tables.h"
#include "records/service_window_flags.h"
#include "service/service_windows.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "sim/sim_app_traffic.h"
#include "sim/sim_responder.h"
#include "tests/common/all_state.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace {

// Runs the CAN monitor window against a simulated module on a virtual bus and checks the values
// that reach the window's model. The fixture fills the global block and data point tables and
// wires the window; a test then starts the bus, gives the simulator its traffic or a responder,
// and shows the window. The tests drive reception by ticking the automaton in pump, so values are
// checked after a pump. The two builders at the top make table rows from the few settings that
// differ between entries.
CAN_BLOCK_STR block(const char* name, int id, const char* send, const char* ext)
{
    CAN_BLOCK_STR b;
    b.name = name;
    b.can_id = "0x" + QString::number(id, 16);
    b.can_id_num = id;
    b.send = send;
    b.send_num = QString(send).toInt();
    b.can_id_extended = ext;
    b.data_length = "8";
    return b;
}

// Position and length are bits stored as decimal text: "ramp" with start 8 and length 8 is the
// second byte of its frame.
CAN_DP_STR dp(const char* name, const char* blockName, int start, int length)
{
    CAN_DP_STR d;
    d.variable_Name = name;
    d.CAN_Block_Name = blockName;
    d.bit_start = QString::number(start);
    d.bit_length = QString::number(length);
    return d;
}

class MonitorBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        // Any prompt gets Ok from the script, so no test waits for a user.
        P::setScriptedHandler([](const P::Request&) {
            P::Answer a;
            a.button = P::Ok;
            return a;
        });
        // The order of these entries matters. Data points of blocks with send "1" get the model's
        // rows, counted from 1: counter 1, ramp 2, seq 3, echo 4. The setpoint belongs to CMD with
        // send "0", so it takes no row and is the one entry offered for sending.
        gCAN_Block = {block("APP", 0x181, "1", "0"), block("LOAD", 0x18FF0001, "1", "1"),
                      block("CMD", 0x201, "0", "0"), block("ECHO", 0x281, "1", "0")};
        // The counts are kept by hand beside the lists and must match their sizes.
        gCAN_Block_Count = 4;
        gCAN_DP = {dp("counter", "APP", 0, 8), dp("ramp", "APP", 8, 8), dp("seq", "LOAD", 0, 8),
                   dp("setpoint", "CMD", 0, 16), dp("echo", "ECHO", 0, 8)};
        gCAN_DP_Count = 5;
        kiv::wiring::wireMonitorWindow();
    }
    void TearDown() override
    {
        // The window closes and pending events run while the bus still exists and prompts are
        // still answered. Only then are the bus, the script and the tables taken away.
        if (frmModultestEdit* w = kiv::monitor::monitorWindow())
            w->close();
        QApplication::processEvents();
        bus.reset();
        P::clearScriptedHandler();
        kiv::monitor::monitorTables() = kiv::monitor::MonitorTables{};
        kivtest::resetAllState();
    }
    // SetUp creates no bus, so each test calls this before it uses withSim. Module and bus get the
    // same baud setting.
    void startBus(bool pace, int baud)
    {
        kiv::sim::ModuleConfig c = kivtest::modsimModule(0x010203);
        c.appBaud = baud;
        bus = std::make_unique<kivtest::ModsimBus>(std::vector<kiv::sim::ModuleConfig>{c}, baud, pace);
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
    }
    // Ticks the automaton (as the system window's poll timer does) until done or 10 s.
    void pump(const std::function<bool()>& done, int limitMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        // Running into the limit is not a failure here; the caller has to check the result
        // afterwards. A condition that stays false turns the call into a fixed waiting time during
        // which frames are still handled.
        while (!done() && t.elapsed() < limitMs) {
            kiv::automaton::canAutomaton().tick();
            QApplication::processEvents();
            QThread::usleep(500);
        }
    }
    std::unique_ptr<kivtest::ModsimBus> bus;
};

TEST_F(MonitorBus, TheSimulatorsApplicationFramesAreShownAndStopWhenTheModuleStops)
{
    startBus(false, 5);
    std::vector<kiv::sim::AppFrame> frames;
    QString err;
    // Identifier 0x181, standard type, two data bytes: "c" counts up by one per frame and "r2"
    // rises by two, which ties the second byte to the first.
    ASSERT_TRUE(kiv::sim::parseAppFrames("181 0 2 10 c r2\n", frames, err));
    bus->withSim([&](kiv::sim::Simulator& s) { s.setAppTraffic(kiv::sim::SimAppTraffic(frames)); });
    frmModultestEdit_Show();
    frmModultestEdit* w = kiv::monitor::monitorWindow();
    ASSERT_TRUE(w);
    pump([&] { return w->model()->value(1).toInt() >= 5; });
    // No tick runs between this read and the ramp check, so both values come from the same frame.
    // The mask follows the byte's wrap: a counter of 200 goes with a ramp of 400 & 0xFF = 144.
    const int counter = w->model()->value(1).toInt();
    EXPECT_GE(counter, 5);
    EXPECT_EQ(w->model()->value(2).toInt(), (counter * 2) & 0xFF) << "the ramp byte of the same frame";
}

TEST_F(MonitorBus, AFullyLoadedPacedBusIsDecodedWithoutLosingAFrame)
{
    startBus(true, 5);
    std::vector<kiv::sim::AppFrame> frames;
    QString err;
    // The counter byte is followed by seven fixed bytes, so each frame has the full length of 8.
    // The exact count below also needs this frame to appear only through burst.
    ASSERT_TRUE(kiv::sim::parseAppFrames("18FF0001 1 8 0 c 11 22 33 44 55 66 77\n", frames, err));
    bus->withSim([&](kiv::sim::Simulator& s) { s.setAppTraffic(kiv::sim::SimAppTraffic(frames)); });
    frmModultestEdit_Show();
    frmModultestEdit* w = kiv::monitor::monitorWindow();
    ASSERT_TRUE(w);
    int decoded = 0;
    auto& view = kiv::moduletest::moduleTestView();
    // The existing callback is kept and called from the counting one, so the window's own reaction
    // to a frame still takes place.
    auto lamp = view.receiveIndicator;
    view.receiveIndicator = [&] {
        ++decoded;
        lamp();
    };
    const int n = 1500;
    // An ASSERT inside the lambda leaves only the lambda; the test body would go on to the pump.
    bus->withSim([&](kiv::sim::Simulator& s) {
        QString e;
        ASSERT_TRUE(s.burst(0x18FF0001, n, bus->host().nowMs(), e)) << e.toStdString();
    });
    pump([&] { return decoded >= n; });
    pump([] { return false; }, 200);   // nothing more arrives
    EXPECT_EQ(decoded, n);
    // at slider 100 a row waits for the next millisecond: one frame after a pause is shown
    QThread::msleep(5);
    bus->withSim([&](kiv::sim::Simulator& s) {
        QString e;
        s.burst(0x18FF0001, 1, bus->host().nowMs(), e);
    });
    pump([&] { return decoded >= n + 1; });
    // Counting starts at 0, so the frame after the first 1500 carries 1500 & 0xFF = 220.
    EXPECT_EQ(w->model()->value(3), QString::number(n & 0xFF)) << "the last frame's counter";
}

TEST_F(MonitorBus, ASentValueArrivesAsTheExpectedFrame)
{
    startBus(false, 5);
    // the responder answers only the exact frame: 0x201, setpoint 0x1234 Intel (34 12)
    kiv::sim::ResponderRule rule;
    // Identifier, type, length and all eight data bytes must match. The 16-bit setpoint fills the
    // first two bytes, low byte first, and the rest of the frame has to be zero.
    rule.trigger.ID = 0x201;
    rule.trigger.MSGTYPE = 0;
    rule.trigger.LEN = 8;
    const uint8_t expected[8] = {0x34, 0x12, 0, 0, 0, 0, 0, 0};
    std::copy(expected, expected + 8, rule.trigger.DATA);
    CAN_Message echo;
    echo.ID = 0x281;
    echo.LEN = 1;
    echo.DATA[0] = 0x5A;
    rule.replies = {echo};
    bus->withSim([&](kiv::sim::Simulator& s) { s.addResponder(kiv::sim::SimResponder({rule}, 5)); });
    frmModultestEdit_Show();
    frmModultestEdit* w = kiv::monitor::monitorWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->comboDP->count(), 1);
    w->tbDP->setText("0x1235");   // not the frame the responder waits for
    w->Command1_Click();
    EXPECT_TRUE(w->tbDP->property("sentFlash").toBool());
    // The full 300 ms pass so that a wrong reply would have time to show up; the row must still
    // hold its starting "0".
    pump([&] { return false; }, 300);
    EXPECT_EQ(w->model()->value(4), "0");
    w->tbDP->setText("4660");     // 0x1234 in decimal
    w->Command1_Click();
    // The reply's single byte 0x5A is shown in decimal as 90.
    pump([&] { return w->model()->value(4) == "90"; });
    EXPECT_EQ(w->model()->value(4), "90");
    // The timer handler is called directly, so the test need not wait for the sent mark to run
    // out.
    w->tiSended_Timer();
    EXPECT_FALSE(w->tbDP->property("sentFlash").toBool());
}

} // namespace
