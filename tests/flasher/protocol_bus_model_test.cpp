// The simulated modules as the bus sees them: rates, power, many modules, and the baud
// check before a stop.
#include "can/can_access.h"
#include "flasher/protocol/eeprom_access.h"
#include "tests/flasher/protocol_test_support.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/settings_flasher.h"

#include <set>

using namespace kiv::sim;
using kivtest::modsimModule;

namespace {

// Collects frames on the identifier for ms milliseconds.
std::vector<CAN_Message> listen(int32_t id, int ms)
{
    // The whole window is always waited out, even when the wanted frame comes at once, so callers
    // can count on the number of frames as well as their content.
    std::vector<CAN_Message> got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        CAN_Message m;
        int16_t ch = 0;
        if (CAN_Interface_Read(m, ch) == 0) {
            // Frames with another identifier are taken off the queue and dropped, so a later
            // listen() cannot find them.
            if (m.ID == id)
                got.push_back(m);
        } else {
            // Reached only when no frame was read, so a queued burst is drained without pauses.
            CAN_Interface_Wait(0, 5);
        }
    }
    return got;
}

kiv::prompt::Answer press(int button)
{
    kiv::prompt::Answer a;
    a.button = button;
    return a;
}

} // namespace

// The same call is made under two bit timings. Under the first it must neither ask nor send; under
// the second it asks, and the answer decides between result 0 with the bootloader's baud number
// and result 6 with 0.
TEST_F(ProtocolBusTest, StopCheckReadsTheBootloaderBaudOnlyOnAUserBitTiming)
{
    ModuleConfig c = modsimModule(21);
    c.blBaud = 3;
    start({c});
    ASSERT_EQ(address(), 0);
    int before = 0;
    bus->withModule(0, [&](SimModule& m) { before = m.framesSeen(); });
    gPeakBaudRate = 0x031C;
    // 9 is none of the expected results, so the 0 checked below proves that the call wrote the
    // variable.
    int16_t newBaud = 9;
    EXPECT_EQ(Modul_Cmd_Stop_Check_Baudrate(newBaud), 0);
    EXPECT_EQ(newBaud, 0);
    bus->withModule(0, [&](SimModule& m) { EXPECT_EQ(m.framesSeen(), before); });
    EXPECT_TRUE(kivtest::promptHistory().empty());

    gPeakBaudRate = 0x4914;   // a bit timing of the user's own
    gFlasherVisible = 1;
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { return press(kiv::prompt::Yes); });
    EXPECT_EQ(Modul_Cmd_Stop_Check_Baudrate(newBaud), 0);
    EXPECT_EQ(newBaud, 3);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    const auto& r = kivtest::promptHistory()[0];
    EXPECT_EQ(r.title, "Modul_Cmd_Stop_Check_Baudrate");
    // Only the start and end of the text are compared; the part between them is left open.
    EXPECT_TRUE(r.text.startsWith(QString::fromUtf8(
        "Durch den Stopp-Befehl springt das Modul in den Bootloader. Dieser läuft aber mit 500k anstatt ")))
        << r.text.toStdString();
    EXPECT_TRUE(r.text.endsWith(QString::fromUtf8(" nicht unterstützt.\r\nFortfahren?")));
    // newBaud still holds 3 from the accepted call, so the 0 below shows that a refusal clears it.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { return press(kiv::prompt::No); });
    EXPECT_EQ(Modul_Cmd_Stop_Check_Baudrate(newBaud), 6);
    EXPECT_EQ(newBaud, 0);
}

// The module runs its application at baud number 5 and its bootloader at 3. The restart is still
// acknowledged at 5, and only then does the module change its rate.
TEST_F(ProtocolBusTest, RestartWithBaudChangeLeavesTheOldRate)
{
    ModuleConfig c = modsimModule(22);
    c.appBaud = 5;
    c.blBaud = 3;
    start({c}, 5);
    ASSERT_EQ(address(), 0);
    QString err;
    EXPECT_EQ(Modul_Cmd_Restart(1, err), 0) << err.toStdString();
    bus->withModule(0, [](SimModule& m) {
        EXPECT_TRUE(m.inBootloader());
        EXPECT_EQ(m.currentBaud(), 3);
    });
    // At 125k nobody answers any more; at 500k the module is there.
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 0, 1, err), 1);
    // Only the PC side changes here; the module has been at 3 since the restart.
    ASSERT_TRUE(bus->reopenPc(3)) << bus->error().toStdString();
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 1, 1, err), 0) << err.toStdString();
    EXPECT_EQ(Modul_Cmd_Restart(1, err), 0);
}

TEST_F(ProtocolBusTest, PowerOnAnnouncesTheBootloaderThenRunsTheApplication)
{
    ModuleConfig c = modsimModule(23);
    c.canOpenNode = 9;
    start({c});
    bus->withModule(0, [](SimModule& m) { m.powerOff(); });
    QString err;
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 0, 1, err), 1);
    bus->withModule(0, [&](SimModule& m) { m.powerOn(bus->host().nowMs()); });
    auto startup = listen(gBlIdBase, 200);
    ASSERT_EQ(startup.size(), 1u);
    // The low four bits of byte 0 tell the message kinds apart: 1 for this start-up message, 0 for
    // the scan answers counted in the 272 module test.
    EXPECT_EQ(startup[0].DATA[0] & 0x0F, 1);
    EXPECT_EQ(startup[0].DATA[4], 23);
    // The boot-up message comes first; the node's heartbeats follow it.
    auto bootUp = listen(0x709, 1300);
    // 0x709 is 0x700 plus node number 9, the CANopen identifier for both boot-up and heartbeat. A
    // boot-up is one byte of 0.
    ASSERT_GE(bootUp.size(), 1u);
    EXPECT_EQ(bootUp[0].LEN, 1);
    EXPECT_EQ(bootUp[0].DATA[0], 0);
    bus->withModule(0, [](SimModule& m) { EXPECT_FALSE(m.inBootloader()); });
    // Held pin: the module stays in its bootloader.
    bus->withModule(0, [&](SimModule& m) {
        // The pin is set before the power cycle, so it already holds when the module starts.
        m.setHwBootloaderPin(true, bus->host().nowMs());
        m.powerOff();
        m.powerOn(bus->host().nowMs());
    });
    QThread::msleep(1200);
    bus->withModule(0, [](SimModule& m) { EXPECT_TRUE(m.inBootloader()); });
}

// 272 is 0x110, so the serial numbers go beyond one byte and the test also covers the middle
// serial byte.
TEST_F(ProtocolBusTest, ScanOf272ModulesGetsEveryAnswer)
{
    std::vector<ModuleConfig> many;
    for (uint32_t s = 1; s <= 272; ++s)
        many.push_back(modsimModule(s));
    start(many);
    int16_t budget = 1;
    CAN_Message scan = gMsgScan;
    ASSERT_EQ(CAN_Send_Wait(scan, 0, budget), 0);
    // A set counts a repeated answer once, so duplicates cannot hide a missing module. Serial 272
    // arrives in bytes 2 to 4 as 00 01 10 and is put together as 0x000110.
    std::set<uint32_t> serials;
    for (const CAN_Message& m : listen(gBlIdBase, 500))
        if ((m.DATA[0] & 0x0F) == 0 && m.LEN == 8 && m.DATA[7] != 0)
            serials.insert((uint32_t(m.DATA[2]) << 16) | (m.DATA[3] << 8) | m.DATA[4]);
    EXPECT_EQ(serials.size(), 272u);
}

TEST_F(ProtocolBusTest, RemoteFrameOnTheBase)
{
    start({modsimModule(24)});
    bus->withModule(0, [&](SimModule& m) { m.sendRemoteOnBase(bus->host().nowMs()); });
    auto got = listen(gBlIdBase, 200);
    ASSERT_EQ(got.size(), 1u);
    // Compared for equality, so both the extended and the remote flag must be set and no other.
    EXPECT_EQ(got[0].MSGTYPE, MSGTYPE_EXTENDED | MSGTYPE_RTR);
}
