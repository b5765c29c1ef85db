// /FLASH_CMD end to end: the built program against kiv-canhub and kiv-modsim processes,
// each test with its own hub port and program folder; the exit code tells the outcome.
#include "tests/common/flash_cmd_rig.h"

#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using flashcmd::Rig;
using flashcmd::RunResult;

constexpr uint32_t kStart = 0x1900;

QStringList flashArgs(const QString& file) { return {"/FLASH_CMD", "/S19_FILE", "@/" + file}; }

std::string report(const RunResult& r)
{
    return "exit " + std::to_string(r.exitCode) + (r.finished ? "" : " (killed)") + " after "
           + std::to_string(r.ms) + " ms\n" + r.standardError.toStdString();
}

class FlashCmdProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }
    Rig rig;
};

TEST_F(FlashCmdProcess, SingleModuleIsFlashedAndTheRunEndsWithZero)
{
    const int size = 2048;
    rig.writeFile("app.s19", flashcmd::s1File(kStart, size));
    ASSERT_TRUE(rig.startSim({"--serial", "4660"})) << rig.error().toStdString();
    const RunResult r = rig.run(flashArgs("app.s19"));
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 0) << report(r);
    ASSERT_TRUE(rig.stopSim());
    EXPECT_EQ(rig.simFlash(), flashcmd::s1Image(kStart, size));
}

const QByteArray kGood = flashcmd::s1File(kStart, 512);
// A file for part number T200 only (the simulated module has none).
const QByteArray kForT200 = flashcmd::s1File(kStart, 512, 7, "KIV-Check>>>T200");
// A file that also writes the low flash 1080h-13FFh.
const QByteArray kLowFlash = flashcmd::s1File(0x1080, 256);

struct EndCase {
    const char* name;
    bool withSim;
    QStringList sim;           // kiv-modsim options
    QStringList controls;      // control lines sent to the simulator before the run
    QByteArray file;           // contents of app.s19
    QStringList extraArgs;
    QByteArray ini;            // settings file of the program folder, when not empty
    int exitCode;
    const char* stderrHas;     // the reason the run reports, nullptr none
};

// Lines of the reflash's own ends; a run that ends elsewhere shows none of them.
const char* const kReflashEnds[] = {"reflash_automatic_machine", "cbReFlash", "Open_s19_File", "FlashCmdWatchdog"};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class FlashCmdEnds : public FlashCmdProcess, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FlashCmdEnds, RunEndsWithTheCodeOfItsCase)
{
    const EndCase& c = GetParam();
    rig.writeFile("app.s19", c.file);
    if (!c.ini.isEmpty())
        rig.writeFile("KIV_Tevarin.ini", c.ini);
    if (c.withSim)
        ASSERT_TRUE(rig.startSim(c.sim)) << rig.error().toStdString();
    for (const QString& line : c.controls)
        ASSERT_EQ(rig.simControl(line), "ok") << line.toStdString();
    const RunResult r = rig.run(flashArgs("app.s19") + c.extraArgs, 10000);
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, c.exitCode) << report(r);
    for (const char* end : kReflashEnds)
        if (!c.stderrHas || !QByteArray(c.stderrHas).startsWith(end))
            EXPECT_FALSE(r.standardError.contains(QLatin1String(end))) << report(r);
    if (c.stderrHas)
        EXPECT_TRUE(r.standardError.contains(QLatin1String(c.stderrHas))) << report(r);
    // A failed run says why: a report line before the text of its exit code (18's text is
    // its advice, with nothing before it).
    if (c.exitCode != 0 && c.exitCode != 18) {
        const QStringList lines = r.standardError.split('\n', Qt::SkipEmptyParts);
        EXPECT_GE(lines.size(), 2) << report(r);
    }
    if (c.exitCode == 0 && c.file == kGood) {
        ASSERT_TRUE(rig.stopSim());
        EXPECT_EQ(rig.simFlash(), flashcmd::s1Image(kStart, 512));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashCmdEnds,
    ::testing::Values(
        EndCase{"NoModule", false, {}, {}, kGood, {}, {}, 16, nullptr},
        EndCase{"TwoModules", true, {"--count", "2"}, {}, kGood, {}, {}, 18,
                "Beim SCAN wurde mehr als ein Modul gefunden. "},
        EndCase{"ModuleAtAnotherBaud", true, {"--app-baud", "4", "--bl-baud", "4"}, {}, kGood, {}, {}, 16, nullptr},
        EndCase{"ModuleAtTheBaudOfTheCommandLine", true, {"--app-baud", "4", "--bl-baud", "4"}, {}, kGood,
                {"/BAUDRATE", "250k"}, {}, 0, nullptr},
        EndCase{"FileOfAnotherFamily", true, {}, {}, flashcmd::s2File(0xC08000, 256), {}, {}, 1, "Open_s19_File: "},
        // The security lock refuses the erase: the download fails and the image stays out.
        EndCase{"LockedModule", true, {"--locked"}, {}, kGood, {}, {}, 1, nullptr},
        EndCase{"ModuleCheckFails", true, {}, {}, kForT200, {}, {}, 1, nullptr},
        EndCase{"ModuleCheckIgnored", true, {}, {}, kForT200, {"/IGNORE_MODULE_CHECK"}, {}, 0, nullptr},
        EndCase{"LowFlashWithAnOldBootloader", true, {"--bl-version", "61"}, {}, kLowFlash, {}, {}, 1, nullptr},
        EndCase{"LowFlashWithANewBootloader", true, {"--bl-version", "62"}, {}, kLowFlash, {}, {}, 0, nullptr},
        EndCase{"AddressUnansweredInTheScan", true, {}, {"fault 0 address no-answer"}, kGood, {}, {}, 17, nullptr},
        EndCase{"DataReadFailsInTheScan", true, {}, {"fault 0 eeprom-read no-answer"}, kGood, {}, {}, 1,
                "reflash_automatic_machine: "},
        EndCase{"BlocksUnanswered", true, {}, {"fault 0 flash-data no-answer"}, kGood, {}, {}, 1, nullptr},
        EndCase{"SilentAfterTheScanWatchdog", true, {}, {"fault 0 restart no-answer"}, kGood, {},
                "[Flasher]\r\nFlashCmdWatchdog=3\r\n", 1, "FlashCmdWatchdog 3 s"}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// Several modules answer: the run ends with 18 and advises what works here (one module on
// the bus, or /BL_ID), never /MODULE ALL, which is not available.
TEST_F(FlashCmdProcess, SeveralModulesAdviseOneModuleOrTheBootloaderId)
{
    rig.writeFile("app.s19", kGood);
    ASSERT_TRUE(rig.startSim({"--count", "2"})) << rig.error().toStdString();
    const RunResult r = rig.run(flashArgs("app.s19"), 10000);
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 18) << report(r);
    EXPECT_TRUE(r.standardError.contains(QLatin1String("/BL_ID"))) << report(r);
    EXPECT_TRUE(r.standardError.contains(QLatin1String("nur das eine Modul"))) << report(r);
    EXPECT_FALSE(r.standardError.contains(QLatin1String("/MODULE"))) << report(r);
}

TEST_F(FlashCmdProcess, MissingFileEndsBeforeTheBusIsOpened)
{
    const RunResult r = rig.run(flashArgs("missing.s19"), 10000);
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 32) << report(r);
}

TEST_F(FlashCmdProcess, NoHubEndsWithTwentyOne)
{
    rig.writeFile("app.s19", flashcmd::s1File(kStart, 64));
    const RunResult r = rig.run(flashArgs("app.s19"), 10000, QStringLiteral("127.0.0.1:%1").arg(flashcmd::unusedPort()));
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 21) << report(r);
}

TEST_F(FlashCmdProcess, AdapterWhoseWritesFailEndsWithTwentyTwo)
{
    rig.writeFile("app.s19", flashcmd::s1File(kStart, 4096));
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    // in the middle of the blocks the adapter's transmit queue fills up
    flashcmd::HubRelay relay(rig.hubAddress(), 100);
    ASSERT_TRUE(relay.ok());
    const RunResult r = rig.run(flashArgs("app.s19"), 10000, relay.address());
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 22) << report(r);
    EXPECT_GE(relay.heldBack(), 1);
}

TEST_F(FlashCmdProcess, ClosingTheProgramDuringTheDownloadEndsWithTwo)
{
    rig.writeFile("app.s19", flashcmd::s1File(kStart, 256));
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    ASSERT_EQ(rig.simControl("fault 0 restart no-answer"), "ok");
    QProcess* p = rig.startRun(flashArgs("app.s19"));
    ASSERT_EQ(p->state(), QProcess::Running);
    // the scan is over and the download waits for the restart answer
    QThread::msleep(2000);
    ASSERT_EQ(p->state(), QProcess::Running) << p->readAllStandardError().constData();
    ::kill(pid_t(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(8000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 2);
}

} // namespace
