// Bus scans of both generations against simulated modules on the virtual bus.
#if __has_include("can/transport/virtual_bus_hub.h")
#include "tests/flasher/scan_test_support.h"

#include "sim/sim_bulk.h"
#include "tests/common/shell_recorders.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

using namespace kiv::sim;
using kivtest::modsimModule;

namespace {

// The serial is worked into each text, so a test can tell which module an entry was filled from:
// serial 12 gives "DESC 12", "Name 12" and "V12".
ModuleConfig newModule(uint8_t type, uint32_t serial, bool ext = true)
{
    ModuleConfig c = modsimModule(serial, ext ? 0x1FFFFFF0 : 0x7E0, ext, 0);
    c.deviceType = type;
    c.description = QString("DESC %1").arg(serial);
    c.name = QString("Name %1").arg(serial);
    c.swVersion = QString("V%1").arg(serial);
    return c;
}

// Sets no identifiers, so they keep the ModuleConfig defaults. scan() reads the generation from
// the config to choose the protocol.
ModuleConfig oldModule(uint8_t type, uint32_t serial, const QString& name)
{
    ModuleConfig c;
    c.generation = Generation::Old;
    c.deviceType = type;
    c.serial = serial;
    c.oldName = name;
    return c;
}

// Puts the 24-bit serial together from bytes 1 to 3, high byte first: AB CD EF gives 0xABCDEF,
// which is 11259375. Byte 0 holds the module type. The index is not checked against gModCount, so
// check the count first.
uint32_t serialAt(int i)
{
    return (uint32_t(gScanBytes[size_t(i)][1]) << 16) | (uint32_t(gScanBytes[size_t(i)][2]) << 8)
           | uint32_t(gScanBytes[size_t(i)][3]);
}

} // namespace

TEST_F(ScanBusTest, EmptyBusEndsAfterTheListeningTimeWithExitCode16)
{
    // Never put on the bus. scan() takes only the generation and the identifiers from it.
    const ModuleConfig absent = newModule(3, 1);
    start({oldModule(1, 5, "X")});   // an OLD module does not hear a NEW scan
    gFlasherOld = 0;
    cmdMode = true;
    const qint64 ms = scan(absent);
    EXPECT_EQ(gCanState, 0);
    EXPECT_EQ(gCanStep, 0);
    EXPECT_EQ(gModCount, 0);
    // The lower bound is the listening time of 200 ms; the upper one leaves room for a slow
    // machine but not for the time-out of 2000 ms.
    EXPECT_GE(ms, 200);
    EXPECT_LT(ms, 1500);
    EXPECT_TRUE(log().contains(LNG_Get_Text(2471))) << log().toStdString();
    EXPECT_EQ(adapterResets, 1);
    // The fixture's preExitProcess hook only records the code, so the test process lives on and
    // can check it.
    EXPECT_EQ(exitCodes, std::vector<int>{16});
}

TEST_F(ScanBusTest, EmptyBusWithAScriptOrWithoutCommandLineDoesNotExit)
{
    start({oldModule(1, 5, "X")});
    kiv::automaton::automatonPort().cmdScriptGiven = [] { return true; };
    cmdMode = true;
    scan(newModule(3, 1));
    cmdMode = false;
    scan(newModule(3, 1));
    EXPECT_TRUE(exitCodes.empty());
    // One reset for each empty scan: the adapter is reset whether or not the process would exit.
    EXPECT_EQ(adapterResets, 2);
}

struct IdCase {
    bool ext;
    int nibble;
    uint32_t base;
};
// GoogleTest allows only letters, digits and underscores in the names of parameterised tests, so
// the parts are joined without separators: {true, 4, 0x1F000000} becomes Ext1F000000Digit4.
std::string caseName(const IdCase& c)
{
    return (c.ext ? "Ext" : "Std") + QString::number(c.base, 16).toUpper().toStdString() + "Digit"
           + std::to_string(c.nibble);
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of IdCase.
// Without it a failure prints the raw bytes of the struct.
void PrintTo(const IdCase& c, std::ostream* os) { *os << caseName(c); }

class ScanIds : public ScanBusTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(ScanIds, ModulesAreSortedAndDescribed)
{
    const IdCase p = GetParam();
    auto mk = [&](uint8_t type, uint32_t serial) {
        ModuleConfig c = newModule(type, serial, p.ext);
        c.blId = p.base;
        c.blNibble = p.nibble;
        return c;
    };
    // The order on the bus differs from the sorted one on purpose. Indexes into mods and into the
    // scan list therefore name different modules: mods[0] ends up as list entry 3.
    std::vector<ModuleConfig> mods = {mk(7, 300), mk(3, 0xABCDEF), mk(3, 12), mk(5, 1)};
    mods[1].family = Family::HCS12;
    mods[2].family = Family::HCS08DZ128;
    mods[3].stopStatus = 4;
    mods[3].programPresent = false;
    start(mods);
    gFlasherVisible = 1;
    scan(mods[0]);
    ASSERT_EQ(gModCount, 4) << log().toStdString();
    EXPECT_EQ(gCanState, 0);
    // Sorted by type first and by serial within a type. Serial 1 comes third because its type 5
    // follows the two modules of type 3.
    const uint32_t order[4] = {12, 0xABCDEF, 1, 300};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(serialAt(i), order[i]) << i;
    EXPECT_EQ(gScanLine[0], "12 OK :  DESC 12 : Name 12 : V12");
    EXPECT_EQ(gScanLine[1], "11259375 OK :  DESC 11259375 : Name 11259375 : V11259375");
    EXPECT_EQ(gScanLine[2], "1 NO PROG :  DESC 1 : Name 1 : n/a");
    EXPECT_EQ(gScanSwVersion[2], "n/a");
    // The id is the type in the top byte plus the serial, written in decimal: 3 * 16777216 +
    // 11259375 = 61591023.
    EXPECT_EQ(gScanIdText[1], QString::number(3LL * 16777216 + 0xABCDEF));
    EXPECT_EQ(gScanIdText[3], QString::number(7LL * 16777216 + 300));
    // The stored description is padded to a fixed 20 characters, though "DESC 12" has only 7.
    // Comparisons with the plain text need trimmed().
    EXPECT_EQ(gScanBezeichnung[0].size(), 20);
    EXPECT_EQ(gScanModulname[3].trimmed(), "Name 300");
    // Entry 0 is mods[2] with HCS08DZ128, entry 1 is mods[1] with HCS12, and entry 3 is mods[0],
    // which keeps the family it was created with.
    EXPECT_EQ(gScanMcuType[0], 3);
    EXPECT_EQ(gScanMcuType[1], 2);
    EXPECT_EQ(gScanMcuType[3], 1);
    EXPECT_EQ(gScanBytes[0][6], 70);   // bootloader version
    EXPECT_EQ(gModSelected, 4);        // entries counted, nothing selected
    EXPECT_EQ(gModSelectFlag, 0);
    EXPECT_EQ(selectFirstCalls, 0);
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_FALSE(listUpdates.empty());
    // Each module is addressed in list order; the last one stays addressed.
    bus->withModule(0, [](SimModule& m) { EXPECT_TRUE(m.addressed()); });
    // The selection of an entry takes the family from the type byte.
    Modul_Select_Found(1);
    // These numbers are not those of gScanMcuType: entry 1 has 2 there and gives 3 here, entry 0
    // has 3 there and gives 6 here.
    EXPECT_EQ(gModController, 3);
    Modul_Select_Found(0);
    EXPECT_EQ(gModController, 6);
}

// Each identifier format runs once with digit 0 and once with another digit.
INSTANTIATE_TEST_SUITE_P(Ids, ScanIds,
                         ::testing::Values(IdCase{true, 0, 0x1FFFFFF0}, IdCase{false, 0, 0x7E0},
                                           IdCase{true, 4, 0x1F000000}, IdCase{false, 1, 0x600}),
                         [](const auto& info) { return caseName(info.param); });

TEST_F(ScanBusTest, OneModuleIsSelectedAndItsHardwareBootloaderMarkLogged)
{
    ModuleConfig c = newModule(3, 4711);
    c.hwBootloaderPin = 0x23;
    start({c});
    gFlasherVisible = 1;
    scan(c);
    ASSERT_EQ(gModCount, 1);
    // A single find with the window open calls the selectFirstListLine hook. The fixture's hook
    // calls Modul_Select_Found(0), which leads to the index 0 and the flag checked next.
    EXPECT_EQ(selectFirstCalls, 1);
    EXPECT_EQ(gModSelected, 0);
    EXPECT_EQ(gModSelectFlag, 1);
    EXPECT_EQ(gModSelectedLine, "4711 OK :  DESC 4711 : Name 4711 : V4711");
    EXPECT_TRUE(log().contains(LNG_Get_Text(2730)));
    // The selected module's address is ready to send, with the low byte of the serial in DATA[5]:
    // 4711 is 0x1267, so the byte is 0x67.
    EXPECT_EQ(gMsgAddress.DATA[5], 4711 & 0xFF);
}

TEST_F(ScanBusTest, HardwareBootloaderMarkOnlyForASingleModule)
{
    ModuleConfig a = newModule(3, 1);
    ModuleConfig b = newModule(3, 2);
    a.hwBootloaderPin = b.hwBootloaderPin = 0x23;
    start({a, b});
    scan(a);
    ASSERT_EQ(gModCount, 2);
    EXPECT_FALSE(log().contains(LNG_Get_Text(2730)));
    // Without the hardware pin the mark is absent for one module too.
    ModuleConfig c = newModule(3, 9);
    // Module c has to be alone on the bus, because with a second module the mark would be absent
    // for the reason tested above.
    bus.reset();
    start({c});
    automaton().reset();
    // The fixture adds the text of each scan to logged, so it is emptied to make the check below
    // cover the second scan alone.
    logged.clear();
    scan(c);
    ASSERT_EQ(gModCount, 1);
    EXPECT_FALSE(log().contains(LNG_Get_Text(2730)));
}

TEST_F(ScanBusTest, EqualTypesInReverseSerialOrderAreSorted)
{
    // With equal types the serial decides. The lower one arrives 40 ms later, so it has to go in
    // front of an entry that is already listed.
    ModuleConfig late = newModule(3, 500);
    ModuleConfig early = newModule(3, 20);
    start({late, early});
    // Serial 500 answers first.
    bus->withModule(1, [](SimModule& m) { m.addFault({FaultTarget::Scan, FaultKind::Delay, 0, 40, 1}); });
    scan(late);
    ASSERT_EQ(gModCount, 2);
    EXPECT_EQ(serialAt(0), 20u);
    EXPECT_EQ(serialAt(1), 500u);
    EXPECT_TRUE(gScanLine[0].startsWith("20 OK :  DESC 20"));
}

TEST_F(ScanBusTest, AnswerWithBootloaderVersionZeroIsIgnored)
{
    ModuleConfig a = newModule(3, 1);
    ModuleConfig b = newModule(3, 2);
    start({a, b});
    // The fault puts 0 into byte 7 of this module's scan answer. The answer still arrives in time,
    // so only its content can keep it off the list.
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Scan, FaultKind::CorruptByte, 7, 0, 1}); });
    scan(a);
    ASSERT_EQ(gModCount, 1);
    EXPECT_EQ(serialAt(0), 2u);
}

TEST_F(ScanBusTest, AnswersAfterTheListeningTimeAreNotEntered)
{
    ModuleConfig a = newModule(3, 1);
    ModuleConfig b = newModule(3, 2);
    start({a, b});
    // 350 ms is past the normal listening time of 200 ms but would be inside the 800 ms of slow
    // mode.
    bus->withModule(1, [](SimModule& m) { m.addFault({FaultTarget::Scan, FaultKind::Delay, 0, 350, 1}); });
    scan(a);
    ASSERT_EQ(gModCount, 1);
    EXPECT_EQ(serialAt(0), 1u);
    // The window is closed, so the single module is not selected and this holds the count 1. With
    // the window open it would be the index 0.
    EXPECT_EQ(gModSelected, 1);
    EXPECT_TRUE(gScanLine[0].startsWith("1 OK :  DESC 1"));
}

TEST_F(ScanBusTest, SlowModeListensEightHundredMilliseconds)
{
    ModuleConfig a = newModule(3, 1);
    start({a});
    scan(a);
    // runUntilIdle notes the time of the first tick that leaves gCanStep above 1, which is when
    // listening ends.
    EXPECT_GE(listenEndMs, 200);
    EXPECT_LT(listenEndMs, 700);
    gScanSlow = 1;
    // runUntilIdle writes the time only while this is negative, so without the reset the value of
    // the first scan would stay.
    listenEndMs = -1;
    // A module that answers 500 ms late is heard only in slow mode.
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Scan, FaultKind::Delay, 0, 500, 1}); });
    scan(a);
    EXPECT_GE(listenEndMs, 800);
    EXPECT_LT(listenEndMs, 1300);
    EXPECT_EQ(gModCount, 1);
}

TEST_F(ScanBusTest, SilentModuleTimesOutWithExitCode17)
{
    ModuleConfig a = newModule(3, 1);
    ModuleConfig b = newModule(3, 2);
    start({a, b});
    // The module answers the scan and is counted, but is silent when addressed. The time-out thus
    // falls in the later phase that reads each module's data.
    bus->withModule(1, [](SimModule& m) { m.addFault({FaultTarget::Address, FaultKind::NoAnswer, 0, 0, -1}); });
    cmdMode = true;
    kiv::automaton::automatonPort().cmdScriptGiven = [] { return true; };   // 17 even with a script
    const qint64 ms = scan(a);
    EXPECT_EQ(gCanState, 0);
    EXPECT_GE(ms, 2000);
    EXPECT_LT(ms, 4000);
    EXPECT_TRUE(log().contains("ERROR => SCAN-Timeout \n")) << log().toStdString();
    EXPECT_EQ(exitCodes, std::vector<int>{17});
    // The first module's data were read before.
    EXPECT_TRUE(gScanLine[0].startsWith("1 OK :  DESC 1"));
}

TEST_F(ScanBusTest, TimeOutOutsideCommandLineKeepsTheCount)
{
    ModuleConfig a = newModule(3, 1);
    start({a});
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Address, FaultKind::NoAnswer, 0, 0, -1}); });
    scan(a);
    EXPECT_EQ(gCanState, 0);
    EXPECT_EQ(gModCount, 1);
    EXPECT_TRUE(exitCodes.empty());
    // The text comes from the fixture's scanStatusText hook, which prints gModCount, so the count
    // was still 1 when the last status was shown.
    EXPECT_EQ(statusTexts.back(), "1 found");
}

TEST_F(ScanBusTest, EepromReadTimeOutEndsTheScan)
{
    ModuleConfig a = newModule(3, 1);
    start({a});
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::EepromRead, FaultKind::NoAnswer, 0, 0, -1}); });
    const qint64 ms = scan(a);
    EXPECT_EQ(gCanState, 0);
    EXPECT_LT(ms, 4000);
    // The suffix tells this time-out from the one in addressing: here the module confirmed its
    // address and then gave no EEPROM data.
    EXPECT_TRUE(log().contains("ERROR => SCAN-Timeout (Read Data)")) << log().toStdString();
    // Text 2471 is logged by scans that run to their end, even on an empty bus, so it must not
    // follow a time-out.
    EXPECT_FALSE(log().contains(LNG_Get_Text(2471)));
}

TEST_F(ScanBusTest, StopProgResetShowsTheCountersOnlyWithTheWindowAndOutsideProduction)
{
    ModuleConfig a = newModule(3, 77);
    a.stopStatus = 2;
    start({a});
    bus->withModule(0, [](SimModule& m) {
        // Byte 70 is read as the reset counter and byte 77 as the COP counter. Different values
        // show up a mix-up of the two.
        m.eeprom()[70] = char(5);
        m.eeprom()[77] = char(9);
    });
    scan(a);   // window closed: no box
    EXPECT_TRUE(kivtest::promptHistory().empty());
    EXPECT_TRUE(gScanLine[0].startsWith("77 STOP_PROG(Reset) :  DESC 77"));
    gFlasherVisible = 1;
    silent = true;
    scan(a);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    silent = false;
    scan(a);
    // The history is not cleared between the scans, so exactly one entry means that only the third
    // scan opened a box.
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    const auto& box = kivtest::promptHistory()[0];
    EXPECT_EQ(box.title, "CAN_Empfangsautomat");
    EXPECT_EQ(box.text, LNG_Get_Text(2701) + "DESC 77" + LNG_Get_Text(2702) + "77" + LNG_Get_Text(2764) + "\n"
                            + "Reset-Counter=5, COP-Counter=9" + LNG_Get_Text(2745));
    EXPECT_EQ(gModResetCounter, 5);
    EXPECT_EQ(gModCopCounter, 9);
}

TEST_F(ScanBusTest, OldGenerationScanCollectsNamesAndEndsOnTheReleaseAnswer)
{
    ModuleConfig a = oldModule(2, 1234567, "OLDNAME1");
    // The empty name is there to show the placeholder of dashes checked below.
    ModuleConfig b = oldModule(4, 42, "");
    start({a, b, newModule(3, 99)});
    const qint64 ms = scan(a);
    ASSERT_EQ(gModCount, 2) << log().toStdString();
    EXPECT_LT(ms, 1500);
    // OLD keeps the arrival order; find each by its serial.
    int ia = serialAt(0) == 1234567 ? 0 : 1;
    // Valid only because the count was asserted to be exactly 2.
    int ib = 1 - ia;
    const uint32_t va = (2u << 24) | 1234567u;
    // The serial is padded to eight digits and grouped 3, 3 and 2 after a leading "1.": 1234567
    // becomes 012.345.67. The 1 is not the type, since the modules of type 2 and type 4 both show
    // it.
    EXPECT_EQ(gScanIdText[size_t(ia)], "  1.012.345.67");
    // The number in front does include the type: 2 * 16777216 + 1234567 = 34789 thousand and 999
    // more, that is 34788999 in the line.
    EXPECT_EQ(gScanLine[size_t(ia)], QString::number(va) + " ,   1.012.345.67 :  OLDNAME1        ");
    EXPECT_EQ(gScanModulname[size_t(ib)], "- - - - - - - -");
    EXPECT_EQ(gScanIdText[size_t(ib)], "  1.000.000.42");
    EXPECT_EQ(gScanBytes[size_t(ia)][4], 0);
    EXPECT_TRUE(log().contains(LNG_Get_Text(2471)));
}

TEST_F(ScanBusTest, OldScanOnAnEmptyBusEndsAfterTheReleaseAnswer)
{
    start({newModule(3, 1)});
    ModuleConfig absent = oldModule(1, 1, "");
    bus->withSim([](Simulator& s) { s.addModule(oldModule(9, 9, "")); });
    // Index 1 is the OLD module just added, after the NEW one at 0. It gives no scan answer but
    // stays on the bus, so the release answer can still end the scan.
    bus->withModule(1, [](SimModule& m) { m.addFault({FaultTarget::Scan, FaultKind::NoAnswer, 0, 0, -1}); });
    const qint64 ms = scan(absent);
    EXPECT_EQ(gModCount, 0);
    EXPECT_GE(ms, 200);
    EXPECT_LT(ms, 1000);
}

TEST_F(ScanBusTest, NewScanDoesNotSeeOldModulesAndViceVersa)
{
    std::vector<ModuleConfig> mods = {newModule(3, 1), oldModule(2, 2, "A"), newModule(3, 3), oldModule(2, 4, "B"),
                                      oldModule(2, 5, "C")};
    start(mods);
    scan(mods[0]);
    EXPECT_EQ(gModCount, 2);
    scan(mods[1]);
    // 3 and not 5: a new scan starts its count afresh instead of adding to the list of the one
    // before.
    EXPECT_EQ(gModCount, 3);
}

TEST_F(ScanBusTest, HundredModulesOfBulkMode)
{
    ModuleConfig base = newModule(3, 1);
    const auto mods = bulkModules(base, 100, 5000, 4);
    start(mods);
    // Reading the data of 100 modules takes longer, so the limit is above the default of 8000 ms.
    const qint64 ms = scan(base, 9000);
    ASSERT_EQ(gModCount, 100) << log().toStdString();
    EXPECT_EQ(gCanState, 0);
    for (int i = 1; i < 100; ++i) {
        // Pairs compare by type first and then by serial, which is the order of the list. The
        // strict comparison also rules out a module entered twice.
        const auto prev = std::make_pair(gScanBytes[size_t(i - 1)][0], serialAt(i - 1));
        const auto cur = std::make_pair(gScanBytes[size_t(i)][0], serialAt(i));
        EXPECT_LT(prev, cur) << i;
        // The description carries the serial, so this shows that the texts stayed with their entry
        // when the list was sorted.
        EXPECT_EQ(gScanBezeichnung[size_t(i)].trimmed(), "BULK " + QString::number(serialAt(i)));
    }
    RecordProperty("scan_ms", int(ms));
}

TEST_F(ScanBusTest, The272ndAnswerIsDroppedWhereverItWouldSort)
{
    ModuleConfig base = newModule(3, 1);
    std::vector<ModuleConfig> mods;
    // Fills the list to its limit of 271 entries with the serials 1000 to 1270.
    for (int k = 0; k < 271; ++k)
        mods.push_back(newModule(5, 1000 + uint32_t(k)));
    mods.push_back(newModule(1, 7));   // smallest, answers last
    start(mods);
    for (int k = 0; k < 272; ++k)
        bus->withModule(k, [&](SimModule& m) {
            // No module confirms its address, so the scan ends at the first time-out instead of
            // reading the data of 271 modules.
            m.addFault({FaultTarget::Address, FaultKind::NoAnswer, 0, 0, -1});
            if (k == 271)
                m.addFault({FaultTarget::Scan, FaultKind::Delay, 0, 60, 1});
        });
    scan(base);
    EXPECT_EQ(gModCount, 271);
    EXPECT_EQ(gModSelected, 271);
    // The late module has type 1 and would sort to the front. Serial 1000 at the front and 1270 at
    // the end show that it neither got in nor pushed out another entry.
    EXPECT_EQ(serialAt(0), 1000u);
    EXPECT_EQ(serialAt(270), 1270u);
    EXPECT_TRUE(log().contains("ERROR => SCAN-Timeout "));
}

TEST_F(ScanBusTest, StartUpMessagesTeachTheAddressInBootUpStartMode)
{
    ModuleConfig a = newModule(3, 0x010203);
    a.startupRemote = true;
    start({a});
    gBootupStartMode = 1;
    automaton().tick();
    bus->withSim([](Simulator& s) {
        s.module(0).powerOff();
    });
    bus->withModule(0, [&](SimModule& m) { m.powerOn(bus->host().nowMs()); });
    QElapsedTimer t;
    t.start();
    // The time limit keeps a missing message from hanging the test; the check after the loop then
    // fails. The timer is not restarted, so this loop and the next share the 1000 ms.
    while (gBootupAddressLearned == 0 && t.elapsed() < 1000) {
        automaton().tick();
        QThread::msleep(1);
    }
    EXPECT_EQ(gBootupAddressLearned, 1);
    EXPECT_EQ(automaton().memory().startupMatch, 1);
    // The two equal values have different sources: DATA[2] is the type 3, DATA[5] the low byte of
    // the serial 0x010203.
    EXPECT_EQ(gMsgAddress.DATA[2], 3);
    EXPECT_EQ(gMsgAddress.DATA[5], 3);
    while (gScanRemoteSeen == 0 && t.elapsed() < 1000) {
        automaton().tick();
        QThread::msleep(1);
    }
    EXPECT_EQ(gScanRemoteSeen, 1);

    // Outside boot-up start mode a start-up message of another module clears the match.
    gBootupStartMode = 0;
    gBootupAddressLearned = 0;
    // 99 differs from the module's low serial byte 3, so its next start-up message counts as that
    // of another module.
    gMsgAddress.DATA[5] = 99;
    bus->withModule(0, [&](SimModule& m) { m.powerOn(bus->host().nowMs()); });
    // Set by hand, so that the 0 checked below can only come from the message.
    automaton().memory().startupMatch = 1;
    t.restart();
    // Runs the full time with no early end, because it must also show that no address is learned.
    while (t.elapsed() < 300) {
        automaton().tick();
        QThread::msleep(1);
    }
    EXPECT_EQ(automaton().memory().startupMatch, 0);
    EXPECT_EQ(gBootupAddressLearned, 0);
}

TEST_F(ScanBusTest, TicksDuringAWaitAndWithTheQueueTakenDoNothing)
{
    ModuleConfig a = newModule(3, 1);
    start({a});
    int nested = 0;
    // The window's list update runs inside a tick; a tick from there returns at once.
    kiv::automaton::automatonPort().scanListUpdate = [&](int16_t) {
        const int16_t step = gCanStep;
        automaton().tick();
        EXPECT_EQ(gCanStep, step);
        EXPECT_TRUE(automaton().inTick());
        ++nested;
    };
    {
        // While this object lives the queue counts as taken, so the five ticks leave the requested
        // scan at step 0. The end of the block releases it and the scan can run.
        kiv::automaton::QueueHold hold;
        SetBootloaderIDs_Scan(int32_t(a.blId), 1, 0);
        for (int i = 0; i < 5; ++i)
            automaton().tick();
        EXPECT_EQ(gCanStep, 0);
        EXPECT_TRUE(automaton().queueTaken());
    }
    EXPECT_FALSE(automaton().queueTaken());
    runUntilIdle(3000);
    EXPECT_EQ(gModCount, 1);
    // Without this, the checks inside the hook would prove nothing if the hook were never called.
    EXPECT_GT(nested, 0);
}

TEST_F(ScanBusTest, ATenMillisecondTimerDrivesTheScan)
{
    ModuleConfig a = newModule(3, 1);
    ModuleConfig b = newModule(4, 2, true);
    start({a, b});
    QTimer poll;
    poll.setInterval(10);
    // The scan is driven through CAN_Empfangsautomat from the event loop, not by runUntilIdle.
    // Timer events arrive only in loop.exec(), so no tick runs before the scan is requested.
    QObject::connect(&poll, &QTimer::timeout, [] { CAN_Empfangsautomat(); });
    poll.start();
    SetBootloaderIDs_Scan(int32_t(a.blId), 1, 0);
    QEventLoop loop;
    QTimer watch;
    // Only watches for the idle state and never ticks, so the progress comes from the poll timer
    // alone.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (gCanState == 0)
            loop.quit();
    });
    watch.start(5);
    // Ends the loop even if the scan hangs; gCanState is then not 0 and the check below fails.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(gCanState, 0);
    EXPECT_EQ(gModCount, 2);
    EXPECT_EQ(gScanLine[1], "2 OK :  DESC 2 : Name 2 : V2");
}

TEST_F(ScanBusTest, AbortByTheCallerStopsTheScan)
{
    ModuleConfig a = newModule(3, 1);
    start({a});
    SetBootloaderIDs_Scan(int32_t(a.blId), 1, 0);
    automaton().tick();
    EXPECT_EQ(gCanStep, 1);
    // Clearing the state is all a caller does to abort; the step keeps its value.
    gCanState = 0;
    // Longer than the listening time of 200 ms, so a scan still running would go past step 1 on
    // the next tick.
    QThread::msleep(250);
    automaton().tick();
    EXPECT_EQ(gCanStep, 1);   // nothing further happens
    EXPECT_EQ(gCanState, 0);
}

#endif

#if __has_include("can/transport/virtual_bus_hub.h")
// index is the byte of the address answer that the fault changes, although the test name shows it
// as "Step": {false, 5} is named NewFlasherStep5.
struct WrongAckCase {
    bool old;
    int index;
};
std::string caseName(const WrongAckCase& c)
{
    return std::string(c.old ? "OldFlasher" : "NewFlasher") + "Step" + std::to_string(c.index);
}
void PrintTo(const WrongAckCase& c, std::ostream* os) { *os << caseName(c); }

class WrongAddressAnswer : public ScanBusTest, public ::testing::WithParamInterface<WrongAckCase> {};

// An address answer that does not repeat the address sent is no confirmation.
TEST_P(WrongAddressAnswer, EndsInTheTimeOut)
{
    const WrongAckCase p = GetParam();
    // Neither the type 3 nor the serial 0x010203 contains a byte 0x55, so the changed byte cannot
    // match the one sent.
    ModuleConfig c = p.old ? oldModule(3, 0x010203, "N") : newModule(3, 0x010203);
    start({c});
    bus->withModule(0, [&](SimModule& m) {
        m.addFault({FaultTarget::Address, FaultKind::CorruptByte, p.index, 0x55, -1});
    });
    scan(c);
    EXPECT_TRUE(log().contains("ERROR => SCAN-Timeout \n")) << log().toStdString();
    // A finished entry has colons between its texts, so a line without one shows that the module's
    // data were never entered.
    EXPECT_EQ(gScanLine[0].contains(":"), false);
}

INSTANTIATE_TEST_SUITE_P(Cases, WrongAddressAnswer,
                         ::testing::Values(WrongAckCase{false, 2}, WrongAckCase{false, 5}, WrongAckCase{true, 0},
                                           WrongAckCase{true, 3}),
                         [](const auto& info) { return caseName(info.param); });

TEST_F(ScanBusTest, ReceivedMessagesGoToTheModuleTestAndTheTrace)
{
    ModuleConfig c = newModule(3, 1);
    start({c});
    int handedOver = 0;
    kiv::automaton::automatonPort().moduleTestReceive = [&](const CAN_Message&) { ++handedOver; };
    scan(c);
    // This scan has the same kind of traffic as the next one, so the 0 shows that gModtestActive
    // decides, not a lack of messages.
    EXPECT_EQ(handedOver, 0);
    gModtestActive = 1;
    scan(c);
    EXPECT_GT(handedOver, 0);
}
#endif
