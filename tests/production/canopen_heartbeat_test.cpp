// The wait for the CANopen heartbeat on a simulated bus: which frames count, the time-out,
// and the channel left at the program's baud rate.
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "production/canopen_heartbeat.h"
#include "shell/settings/settings_flasher.h"
#include "tests/production/sequencer_fixture.h"

namespace {

using kivtest::production::SequencerBusTest;

// One heartbeat as the simulated module sends it, and the status the wait has to return for it: 0
// for an accepted frame, 2 for none within the time limit. firstMs delays the first heartbeat.
struct HeartbeatCase {
    const char* what;
    int state;
    int dlc;
    int firstMs;
    int16_t status;
};

class HeartbeatWait : public SequencerBusTest, public ::testing::WithParamInterface<HeartbeatCase> {};

TEST_P(HeartbeatWait, AcceptsOnlyAPreOperationalHeartbeatInTime)
{
    const HeartbeatCase& c = GetParam();
    kiv::sim::ModuleConfig m = kivtest::modsimModule(4711);
    m.canOpenNode = 5;
    m.appBaud = 4;
    m.bootWindowMs = 0;
    m.heartbeatState = c.state;
    m.heartbeatDlc = c.dlc;
    m.heartbeatFirstMs = c.firstMs;
    startBus({m}, 5);
    const uint64_t now = bus->host().nowMs();
    // Cycling the power right before the wait makes the module start up again now, so the delay of
    // 1100 ms in the last case runs out only after the wait of about 1000 ms.
    bus->withModule(0, [&](kiv::sim::SimModule& s) {
        s.powerOff();
        s.powerOn(now);
    });
    QString err;
    int32_t id = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Wait_CANopen_Heartbeat(err, 4, id), c.status) << c.what;
    if (c.status == 0) {
        // A CANopen heartbeat has the identifier 0x700 plus the node number, so node 5 gives
        // 0x705.
        EXPECT_EQ(id, 0x705);
        EXPECT_LT(t.elapsed(), 900);
    } else {
        EXPECT_EQ(err, "Timeout beim Empfang des CANopen Heartbeats 0x701 7F");
        EXPECT_GE(t.elapsed(), 1000);
        EXPECT_LT(t.elapsed(), 3000);
    }
    // the channel stays at the program's baud rate
    QVariant nr(int16_t(4));
    QString e = QStringLiteral(" ");
    int16_t user = 0;
    // The baud number 4, given to the module and to the wait, is turned into its register value by
    // the table and compared with what the channel holds now.
    EXPECT_EQ(gPeakBaudRate, Combobox_CAN_Get(CAN_BAUD_NR_TO_REG, nr, e, user).toInt());
    EXPECT_TRUE(view.text().startsWith("Baudrate: 250k")) << view.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Frames, HeartbeatWait,
                         ::testing::Values(HeartbeatCase{"node 5, 7F", 0x7F, 1, 0, 0},
                                           HeartbeatCase{"operational 05", 0x05, 1, 0, 2},
                                           HeartbeatCase{"two bytes", 0x7F, 2, 0, 2},
                                           HeartbeatCase{"first after 1100 ms", 0x7F, 1, 1100, 2}),
                         [](const ::testing::TestParamInfo<HeartbeatCase>& i) {
                             // Test names must be unique within the suite. The delay is tested
                             // first because the late frame has the same state and length as the
                             // good one and would otherwise also be called "ok".
                             return std::string(i.param.firstMs ? "late" : i.param.dlc == 2 ? "dlc2"
                                                                         : i.param.state == 5 ? "operational" : "ok");
                         });

TEST_F(SequencerBusTest, HeartbeatWaitNeedsAnOpenChannel)
{
    gCanChannelOpen[0] = 0;
    QString err;
    int32_t id = 0;
    // A closed channel gives the same status 2 as a time-out; only the error text tells the two
    // apart.
    EXPECT_EQ(Wait_CANopen_Heartbeat(err, 5, id), 2);
    EXPECT_EQ(err, "CAN nicht initialisiert");
}

} // namespace
