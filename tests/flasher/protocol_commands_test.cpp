// Addressing, program commands and restart against simulated modules on the virtual bus.
#include "flasher/can_trace.h"
#include "tests/flasher/protocol_test_support.h"
#include "tests/common/shell_recorders.h"

using namespace kiv::sim;
using kivtest::modsimModule;

namespace {

// One identifier layout to run the whole command sequence on. The name becomes part of the test
// name, so it may hold only letters, digits and underscores and must be unique.
struct IdCase { uint32_t base; bool ext; int nibble; const char* name; };
// GoogleTest finds this by argument lookup, so it must stay in the namespace of IdCase; without it
// a failing case would be printed as raw bytes.
void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class AddressEveryId : public ProtocolBusTest, public ::testing::WithParamInterface<IdCase> {};

} // namespace

// Walks one module through each command in turn, checking its state after every step. The order
// matters: each start undoes the stop before it, so the restart at the end finds the module out of
// its bootloader.
TEST_P(AddressEveryId, AddressStopStartAndRestart)
{
    const IdCase c = GetParam();
    // 66051 is 0x010203 and 66052 is 0x010204. The serials differ only in the last byte, so a
    // module that compared fewer bytes would wrongly feel addressed.
    start({modsimModule(66051, c.base, c.ext, c.nibble), modsimModule(66052, c.base, c.ext, c.nibble)});
    QString err;
    ASSERT_EQ(Modul_adressieren(gMsgAddress, 1, 1, err), 0) << err.toStdString();
    bus->withSim([](Simulator& s) {
        EXPECT_TRUE(s.module(0).addressed());
        EXPECT_FALSE(s.module(1).addressed());
    });
    EXPECT_EQ(Modul_Cmd_User_Stop(1, err), 0) << err.toStdString();
    bus->withModule(0, [](SimModule& m) { EXPECT_EQ(m.stopStatus(), 3); });
    EXPECT_EQ(Modul_Cmd_User_Start(1, err), 0) << err.toStdString();
    bus->withModule(0, [](SimModule& m) { EXPECT_EQ(m.stopStatus(), 0); });
    EXPECT_EQ(Modul_Cmd_KIV_Stop(1, err), 0) << err.toStdString();
    bus->withModule(0, [](SimModule& m) { EXPECT_TRUE(m.inBootloader()); });
    EXPECT_EQ(Modul_Cmd_KIV_Start(1, err), 0) << err.toStdString();
    bus->withModule(0, [](SimModule& m) { EXPECT_FALSE(m.inBootloader()); });
    // KIV_Start has just brought the module out of the bootloader, so finding it there again is
    // the work of the restart alone.
    EXPECT_EQ(Modul_Cmd_Restart(1, err), 0) << err.toStdString();
    bus->withModule(0, [](SimModule& m) { EXPECT_TRUE(m.inBootloader()); });
    // The neighbour was never addressed and must have ignored the whole sequence.
    bus->withModule(1, [](SimModule& m) { EXPECT_FALSE(m.inBootloader()); });
}

INSTANTIATE_TEST_SUITE_P(Ids, AddressEveryId,
                         ::testing::Values(IdCase{0x1FFFFFF0, true, 0, "ext_1FFFFFFX"},
                                           IdCase{0x600, false, 1, "std_6X0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolBusTest, AcceptedAnswersAreTraced)
{
    start({modsimModule(0x0000AB)});
    gCanTraceActive = 1;
    kiv::trace::resetTrace();
    kiv::trace::traceList().listActive = true;
    ASSERT_EQ(address(), 0);
    QString err;
    ASSERT_EQ(Modul_Cmd_User_Stop(1, err), 0);
    // Recording stops before the lines are copied, so the copy holds just the two commands above.
    kiv::trace::traceList().listActive = false;
    const QStringList lines = kiv::trace::traceList().lines;
    // The answer comes on the base identifier plus 2 and repeats the serial number in bytes 3 to
    // 5, here 00 00 AB.
    EXPECT_TRUE(lines.contains("Rx ID: 1FFFFFF2h L:8   21 10 03 00 00 AB 00 00")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("Rx ID: 1FFFFFF2h L:8   41 22 00 00 00 00 00 00")) << lines.join('|').toStdString();
    kiv::trace::resetTrace();
}

TEST_F(ProtocolBusTest, LateProgramAnswerIsATimeout)
{
    start({modsimModule(0x0000AC)});
    ASSERT_EQ(address(), 0);
    // In a fault the last number is how often it strikes: 1 spoils a single answer, -1 all of them
    // until the faults are cleared. Here one answer is held back by 700, longer than the command
    // waits.
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Program, FaultKind::Delay, 0, 700, 1}); });
    QString err;
    EXPECT_EQ(Modul_Cmd_User_Start(1, err), 2);
    EXPECT_TRUE(err.startsWith("Timeout bei USER_START_PROG (")) << err.toStdString();
    // Gives the late answer time to arrive, so that the addressing below really meets a stale
    // frame.
    QThread::msleep(300);
    // The late answer is not taken for the next command's.
    EXPECT_EQ(address(), 0);
}

// The serial's first byte, 0x01, sits at index 3 of the answer. The fault turns it into 0x55, so
// the text gives the index, the expected 1 and the received 85 in decimal.
TEST_F(ProtocolBusTest, WrongAddressByteNamesIndexAndBothValues)
{
    start({modsimModule(0x010203)});
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Address, FaultKind::CorruptByte, 3, 0x55, -1}); });
    QString err;
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 1, 0, err), 2);
    EXPECT_EQ(err, QString::fromUtf8("Daten stimmen beim Modul-Adressieren nicht überein: 3 => 1 <> 85"));
    // No box appears although the call was not quiet: a mismatch is reported through the result
    // and the text only.
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(ProtocolBusTest, AddressAnswerOfSevenBytesIsInvalid)
{
    start({modsimModule(5)});
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Address, FaultKind::Dlc, 0, 7, -1}); });
    QString err;
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 1, 0, err), 2);
    // The text shows the frame as received, so only seven bytes are listed.
    EXPECT_EQ(err, QString::fromUtf8("Ungültige Antwort beim Adressieren vom Modul: 1FFFFFF2h L:7   21 10 03 00 00 05 00"));
}

// One try means one re-send. Two sends in at least 1000 ms put the wait for each answer at about
// half a second.
TEST_F(ProtocolBusTest, SilentModuleTimesOutAfterTwoSendsWithABox)
{
    start({modsimModule(6)});
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Any, FaultKind::NoAnswer, 0, 0, -1}); });
    QString err;
    clock.start();
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 1, 0, err), 1);
    const qint64 ms = clock.elapsed();
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 2500);
    // Nothing was sent to the module before this call, so the count needs no starting value.
    bus->withModule(0, [](SimModule& m) { EXPECT_EQ(m.framesSeen(), 2); });
    EXPECT_EQ(err, "Timeout beim Adressieren des Moduls (1FFFFFF1h L:6   20 10 03 00 00 06)");
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Modul_adressieren");
    EXPECT_EQ(kivtest::promptHistory()[0].text, err);
    // quiet: no box
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 0, 1, err), 1);
    // Still the one box from the first call.
    EXPECT_EQ(kivtest::promptHistory().size(), 1u);
}

// The tries argument counts re-sends: 0 gives one frame, while 11 is out of range and is treated
// as 1, giving two frames and not twelve.
TEST_F(ProtocolBusTest, TriesZeroSendsOnceAndElevenCountsAsOne)
{
    start({modsimModule(7)});
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Any, FaultKind::NoAnswer, 0, 0, -1}); });
    QString err;
    for (auto [tries, sends] : {std::pair<int16_t, int>{0, 1}, {11, 2}}) {
        int before = 0;
        bus->withModule(0, [&](SimModule& m) { before = m.framesSeen(); });
        EXPECT_EQ(Modul_adressieren(gMsgAddress, tries, 1, err), 1);
        bus->withModule(0, [&](SimModule& m) { EXPECT_EQ(m.framesSeen() - before, sends) << tries; });
    }
}

TEST_F(ProtocolBusTest, AnswerOfTheOtherFrameTypeIsIgnored)
{
    start({modsimModule(8, 0x600, false, 1)});
    // The fault strikes once. With -1 the re-send would be spoiled as well and the addressing
    // would fail.
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Address, FaultKind::OtherFrameType, 0, 0, 1}); });
    QString err;
    // The first answer is standard and is dropped; the re-send is answered properly.
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 1, 1, err), 0) << err.toStdString();
}

TEST_F(ProtocolBusTest, ProgramCommandAnswerOfSevenBytes)
{
    start({modsimModule(9)});
    ASSERT_EQ(address(), 0);
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Program, FaultKind::Dlc, 0, 7, 1}); });
    QString err;
    // The 0 lets the command show its box, whose title is the name of the function called.
    EXPECT_EQ(Modul_Cmd_User_Stop(0, err), 2);
    EXPECT_EQ(err, QString::fromUtf8("Antwort USER_STOP_PROG ungültig (1FFFFFF2h L:7   41 22 00 00 00 00 00)"));
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Modul_Cmd_User_Stop");
}

TEST_F(ProtocolBusTest, ProgramCommandTimeoutNamesTheAddressingRecord)
{
    start({modsimModule(10)});
    ASSERT_EQ(address(), 0);
    bus->withModule(0, [](SimModule& m) { m.addFault({FaultTarget::Program, FaultKind::NoAnswer, 0, 0, -1}); });
    QString err;
    clock.start();
    // A program command reports a timeout as 2, the same result as for an invalid answer, whereas
    // addressing gives 1. Only the text tells the two apart.
    EXPECT_EQ(Modul_Cmd_KIV_Start(1, err), 2);
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(err, "Timeout bei KIV_START_PROG (1FFFFFF1h L:6   20 10 03 00 00 0A)");
}

// The first two answer bytes count only as a pair: 21 00 and 2F FF are accepted, while the crossed
// pairs 2F 00 and 21 FF are refused with 2.
TEST_F(ProtocolBusTest, RestartAnswers)
{
    start({modsimModule(11)});
    ASSERT_EQ(address(), 0);
    struct Case { int b0, b1; int16_t result; };
    for (const Case& c : {Case{0x21, 0x00, 0}, Case{0x2F, 0xFF, 0}, Case{0x2F, 0x00, 2}, Case{0x21, 0xFF, 2}}) {
        bus->withModule(0, [&](SimModule& m) {
            m.clearFaults();
            m.addFault({FaultTarget::Restart, FaultKind::FirstBytes, c.b0, c.b1, 1});
        });
        QString err;
        EXPECT_EQ(Modul_Cmd_Restart(1, err), c.result) << c.b0 << " " << c.b1;
        if (c.result) {
            // The compared text stops just before the umlaut, so it needs no conversion from
            // UTF-8.
            EXPECT_TRUE(err.startsWith("Antwort Modul Neustart ung")) << err.toStdString();
        }
        // Drop the start-up message before the next round.
        QThread::msleep(20);
    }
}

TEST_F(ProtocolBusTest, OldGenerationAddressesOnItsFixedIdentifiers)
{
    ModuleConfig c = modsimModule(0x0A0B0C);
    c.generation = Generation::Old;
    start({c});
    QString err;
    // The call is the same as for a newer module; the caller does nothing special for the old
    // generation.
    EXPECT_EQ(Modul_adressieren(gMsgAddress, 1, 1, err), 0) << err.toStdString();
    bus->withModule(0, [](SimModule& m) { EXPECT_TRUE(m.addressed()); });
}

// With many at 0 the scan must have found exactly one module: 1 gives 0, 2 gives 1. With many at
// -1 several are welcome: 2 gives 0, and only an empty result gives 1.
TEST_F(ProtocolBusTest, WaitScanFinished)
{
    gCanState = 0;
    gModCount = 1;
    int16_t many = 0;
    EXPECT_EQ(Wait_Scan_Finished(many), 0);
    gModCount = 2;
    EXPECT_EQ(Wait_Scan_Finished(many), 1);
    many = -1;
    EXPECT_EQ(Wait_Scan_Finished(many), 0);
    gModCount = 0;
    EXPECT_EQ(Wait_Scan_Finished(many), 1);
}

TEST_F(ProtocolBusTest, WaitScanFinishedGivesUpAfterFiveSeconds)
{
    // The state never leaves 1, so the wait can end only by its time limit. The count of 1 would
    // otherwise have meant success.
    gCanState = 1;
    gModCount = 1;
    int16_t many = 0;
    clock.start();
    EXPECT_EQ(Wait_Scan_Finished(many), 1);
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_LT(clock.elapsed(), 7000);
}

// A locked module can still be addressed but answers program commands with an error frame: 21 22
// in place of 41 22, with 0x16 in byte 4. That is 22, the number the EEPROM tests use to provoke
// ERR_PROTECT.
TEST_F(ProtocolBusTest, LockedModuleRefusesProgramCommands)
{
    kiv::sim::ModuleConfig c = modsimModule(9);
    c.locked = true;
    start({c});
    ASSERT_EQ(address(), 0);
    QString err;
    EXPECT_EQ(Modul_Cmd_User_Stop(1, err), 2);
    EXPECT_EQ(err, QString::fromUtf8("Antwort USER_STOP_PROG ungültig (1FFFFFF2h L:8   21 22 01 00 16 00 00 00)"));
    EXPECT_EQ(Modul_Cmd_KIV_Start(1, err), 2);
    EXPECT_TRUE(err.startsWith(QString::fromUtf8("Antwort KIV_START_PROG ungültig ("))) << err.toStdString();
    // A stop that took effect would have left 3 here, and a start 0.
    bus->withModule(0, [](SimModule& m) { EXPECT_EQ(m.stopStatus(), 1); });
}
