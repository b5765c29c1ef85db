// /FLASH_CMD /SCRIPT end to end: the built program against kiv-canhub and kiv-modsim
// processes (modules and a responder node); the exit code and the log file tell the outcome.
#include "tests/common/flash_cmd_rig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using flashcmd::Rig;
using flashcmd::RunResult;

std::string report(const RunResult& r)
{
    return "exit " + std::to_string(r.exitCode) + (r.finished ? "" : " (killed)") + " after " + std::to_string(r.ms) +
           " ms\n" + r.standardError.toStdString();
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

class ScriptCmdProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }
    RunResult runScript(const QByteArray& script, const QStringList& extra = {})
    {
        rig.writeFile("s.txt", script);
        return rig.run(QStringList{"/FLASH_CMD", "/SCRIPT", "@/s.txt"} + extra, 20000);
    }
    Rig rig;
};

// The responder answers 100h [01] with 101h [05 06], and 200h with a text in two frames.
const QStringList kResponder = {"--respond", "100,0,01=>101,0,0506", "--respond",
                                "200,0=>201,0,0000414243444546;201,0,00004748"};

TEST_F(ScriptCmdProcess, ScriptAgainstModuleAndResponderEndsWithZero)
{
    ASSERT_TRUE(rig.startSim(kResponder)) << rig.error().toStdString();
    const RunResult r = runScript("SCAN_ALL\r\n"
                                  "MODULE_SELECT GTN=3\r\n"
                                  "MODULE_START\r\n"
                                  "CAN_WRITE 100H,0,1,1\r\n"
                                  "CAN_READ 2000,101H,0,2,5,6   # the answer\r\n"
                                  "CAN_WRITE 200H,0,0\r\n"
                                  "CAN_READ_CF 2000,201H,0,8,2,\"ABCDEFGH\"\r\n"
                                  "WAIT 50\r\n",
                                  {"/LOG", "@/run.txt"});
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 0) << report(r);
    const QString log = fileText(rig.file("run.txt"));
    EXPECT_TRUE(log.contains("Daten: 05 06 \r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Script erfolgreich beendet!")) << log.toStdString();
}

TEST_F(ScriptCmdProcess, ReadTimeOutEndsWithSeventyOneAndWritesTheLog)
{
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    const RunResult r = runScript("CAN_READ 300,123,0,1,1\r\n", {"/LOG", "@/run.txt"});
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 71) << report(r);
    EXPECT_TRUE(fileText(rig.file("run.txt")).contains("Timeout bei CAN_READ - Index 0")) << report(r);
}

TEST_F(ScriptCmdProcess, LogInMissingFolderEndsWithSeventy)
{
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    const RunResult r = runScript("WAIT 10\r\n", {"/LOG", "@/missing/run.txt"});
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 70) << report(r);
}

TEST_F(ScriptCmdProcess, ScriptInErrorEndsWithSixtyFiveAndSaysWhy)
{
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    const RunResult r = runScript("WAIT 10\r\nWAIT abc\r\n", {"/NOLOG"});
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 65) << report(r);
    EXPECT_TRUE(r.standardError.contains("Fehler beim Einlesen der Scriptdatei: ")) << report(r);
    EXPECT_TRUE(r.standardError.contains("Zeitangabe in WAIT abc ungültig")) << report(r);
}

} // namespace

namespace {

// A command-line download of an S19 file that carries a script runs the script instead.
TEST_F(ScriptCmdProcess, S19FileCarryingAScriptRunsItAndEnds)
{
    rig.writeFile("app.s19", flashcmd::s1File(0x1900, 256, 7, "KIV-Script>>>CAN_WRITE 100H,0,1,1;CAN_READ 2000,101H,0,2,5,6"));
    ASSERT_TRUE(rig.startSim(kResponder)) << rig.error().toStdString();
    const RunResult r = rig.run({"/FLASH_CMD", "/S19_FILE", "@/app.s19"}, 20000);
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 0) << report(r);
}

TEST_F(ScriptCmdProcess, S19FileCarryingAFailingScriptEndsWithOne)
{
    rig.writeFile("app.s19", flashcmd::s1File(0x1900, 256, 7, "KIV-Script>>>CAN_READ 300,123H,0,1,1"));
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    const RunResult r = rig.run({"/FLASH_CMD", "/S19_FILE", "@/app.s19"}, 20000);
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 1) << report(r);
}

} // namespace

namespace {

// A script flashes every module the scan found.
TEST_F(ScriptCmdProcess, DownloadAllFlashesEveryModule)
{
    rig.writeFile("app.s19", flashcmd::s1File(0x1900, 512));
    ASSERT_TRUE(rig.startSim({"--count", "2", "--serial", "100"})) << rig.error().toStdString();
    const QByteArray script = "SCAN_ALL\r\nDOWNLOAD " + rig.file("app.s19").toUtf8() + ",ALL\r\n";
    const RunResult r = runScript(script, {"/LOG", "@/run.txt"});
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 0) << report(r) << fileText(rig.file("run.txt")).toStdString();
    const QString log = fileText(rig.file("run.txt"));
    EXPECT_EQ(log.count("Download erfolgreich"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("Beginne Download von Modul 2 / 2 (S/N 101)")) << log.toStdString();
    ASSERT_TRUE(rig.stopSim());
    EXPECT_EQ(rig.simFlash(0), flashcmd::s1Image(0x1900, 512));
    EXPECT_EQ(rig.simFlash(1), flashcmd::s1Image(0x1900, 512));
}

} // namespace

namespace {

// A script written on this machine (LF line ends), its first line a comment: every line is
// a step of its own.
TEST_F(ScriptCmdProcess, LfScriptWithLeadingCommentRunsEveryLine)
{
    ASSERT_TRUE(rig.startSim(kResponder)) << rig.error().toStdString();
    const RunResult r = runScript("# scan and read\n"
                                  "BL_ID 1FFFFFFX\n"
                                  "BAUD 125k\n"
                                  "SCAN_ALL\n"
                                  "CAN_WRITE 100H,0,1,1\n"
                                  "CAN_READ 2000,101H,0,2,5,6\n"
                                  "WAIT 20\n",
                                  {"/LOG", "@/run.txt"});
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 0) << report(r);
    const QString log = fileText(rig.file("run.txt"));
    for (const char* line : {"# scan and read\r\n", "SCAN_ALL\r\n", "CAN_WRITE 100H,0,1,1\r\n", "WAIT 20\r\n",
                             "Daten: 05 06 \r\n", "Script erfolgreich beendet!"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line << "\n" << log.toStdString();
}

// A failing step in an LF script ends with 71, never 0.
TEST_F(ScriptCmdProcess, LfScriptWithLeadingCommentAndFailingStepEndsWithSeventyOne)
{
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    const RunResult r = runScript("# a read nobody answers\nCAN_READ 300,123H,0,1,1\n", {"/NOLOG"});
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 71) << report(r);
}

// A failed run says its failure once, with the failing step's line, and names the log
// file that was written: log.txt by default, the /LOG file, none after /NOLOG.
struct FailureCase {
    const char* name;
    QStringList args;
    const char* logName;   // the file named and written, "" none
};

class ScriptCmdFailure : public ScriptCmdProcess, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScriptCmdFailure, SaysItOnceWithTheStepAndNamesOnlyAWrittenLog)
{
    const FailureCase& c = GetParam();
    rig.runInProgramFolder();
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    const RunResult r = runScript("WAIT 1\r\n# nobody answers\r\nCAN_READ 300,123H,0,1,1  # read\r\nWAIT 1\r\n", c.args);
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 71) << report(r);
    EXPECT_EQ(r.standardError.count(QStringLiteral("Während der Scriptverarbeitung ist ein Fehler aufgetreten")), 1)
        << report(r);
    EXPECT_EQ(r.standardError.count(QStringLiteral("Fehler in Zeile 3: CAN_READ 300,123H,0,1,1  # read")), 1)
        << report(r);
    const QString logName = QString::fromLatin1(c.logName);
    if (logName.isEmpty()) {
        EXPECT_FALSE(r.standardError.contains(QStringLiteral("Logdatei"))) << report(r);
        EXPECT_FALSE(QFile::exists(rig.file("log.txt")));
    } else {
        EXPECT_TRUE(r.standardError.contains(QStringLiteral("(siehe Logdatei ") + rig.file(logName) + ")")
                    || r.standardError.contains(QStringLiteral("(siehe Logdatei ") + logName + ")"))
            << report(r);
        EXPECT_TRUE(fileText(rig.file(logName)).contains(QStringLiteral("Timeout bei CAN_READ - Index 2")))
            << report(r);
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, ScriptCmdFailure,
                         ::testing::Values(FailureCase{"DefaultLog", {}, "log.txt"},
                                           FailureCase{"NamedLog", {"/LOG", "@/run.txt"}, "run.txt"},
                                           FailureCase{"NoLog", {"/NOLOG"}, ""}),
                         [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

} // namespace

namespace {

// A script run whose CAN interface cannot open ends with 21 and leaves the reason in its log
// file (the /LOG file, log.txt by default, none after /NOLOG); the way back names the setting.
struct OpenFailureCase {
    const char* name;
    QStringList args;
    const char* logName;   // "" none
};

class ScriptCmdOpenFailure : public ScriptCmdProcess, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(ScriptCmdOpenFailure, EndsWithTwentyOneAndLogsTheReason)
{
    const OpenFailureCase& c = GetParam();
    rig.runInProgramFolder();
    rig.writeFile("KIV_Tevarin.ini", "[CanTransport]\r\nChannel0=socketcan:kivnosuch0\r\n");
    const RunResult r = runScript("SCAN_ALL\r\n", c.args);
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 21) << report(r);
    EXPECT_TRUE(r.standardError.contains(QStringLiteral("Fehler beim Initialisieren der CAN-Schnittstelle"))) << report(r);
    EXPECT_TRUE(r.standardError.contains(QStringLiteral("kivnosuch0"))) << report(r);
    EXPECT_TRUE(r.standardError.contains(QStringLiteral("[CanTransport]"))) << report(r);
    EXPECT_TRUE(r.standardError.contains(QStringLiteral("„Channel0=vbus“"))) << report(r);
    EXPECT_TRUE(r.standardError.contains(rig.file("KIV_Tevarin.ini"))) << report(r);
    const QString logName = QString::fromLatin1(c.logName);
    if (logName.isEmpty()) {
        EXPECT_FALSE(QFile::exists(rig.file("log.txt")));
        return;
    }
    const QString log = fileText(rig.file(logName));
    EXPECT_TRUE(log.contains(QStringLiteral("Fehler beim Initialisieren der CAN-Schnittstelle"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("kivnosuch0"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Channel0=vbus"))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Logs, ScriptCmdOpenFailure,
                         ::testing::Values(OpenFailureCase{"DefaultLog", {}, "log.txt"},
                                           OpenFailureCase{"NamedLog", {"/LOG", "@/run.txt"}, "run.txt"},
                                           OpenFailureCase{"NoLog", {"/NOLOG"}, ""}),
                         [](const ::testing::TestParamInfo<OpenFailureCase>& i) { return std::string(i.param.name); });

// A log file that cannot take the whole record (its file system full: here the size limit of
// the run's process, which any user may set) ends the run with 70 and keeps none of the
// record: the file is what it was before the run.
TEST_F(ScriptCmdProcess, LogThatCannotTakeTheRecordEndsWithSeventyAndKeepsNoPartOfIt)
{
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    QByteArray earlier;
    while (earlier.size() < 256 * 1024)
        earlier += "\r\n\r\n01.01.2026 08:00:00\r\nWAIT 10\r\nScript erfolgreich beendet!\r\n";
    rig.writeFile("run.txt", earlier);
    const rlim_t room = rlim_t(earlier.size()) + 16;   // less than one record
    rig.beforeProgramStarts([room] {
        std::signal(SIGXFSZ, SIG_IGN);   // a write beyond the limit fails instead of ending the process
        const rlimit limit{room, room};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    const RunResult r = runScript("WAIT 10\r\n", {"/LOG", "@/run.txt"});
    EXPECT_TRUE(r.finished) << report(r);
    EXPECT_EQ(r.exitCode, 70) << report(r);
    EXPECT_TRUE(r.standardError.contains(QStringLiteral("Fehler beim Schreiben der Logdatei: ") + rig.file("run.txt")))
        << report(r);
    QFile log(rig.file("run.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray now = log.readAll();
    EXPECT_EQ(now.size(), earlier.size());
    EXPECT_TRUE(now == earlier) << "the file ends: " << now.right(80).toStdString();
}

} // namespace

namespace {

// A /LOG name whose bytes are not UTF-8 would be written as another file (its unreadable byte
// replaced): the run is refused with 69 before anything is written. The name reaches the
// program as the shell gives it, byte for byte.
TEST_F(ScriptCmdProcess, LogNameThatIsNotUtf8IsRefusedAndNothingIsWritten)
{
    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    rig.writeFile("s.txt", "WAIT 10\r\n");
    QProcessEnvironment env = rig.environment();
    env.insert("KIV_CANHUB", rig.hubAddress());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(rig.programFolder());
    p.start("/bin/sh", {"-c", "exec \"$0\" /FLASH_CMD /SCRIPT \"$1\" /LOG \"$(printf 'run\\377.txt')\"",
                        rig.file("KIV_Tevarin"), rig.file("s.txt")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 69) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Script-Log ungültig"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("kein UTF-8"))) << err.toStdString();
    EXPECT_EQ(QDir(rig.programFolder()).entryList({"run*"}, QDir::Files), QStringList()) << "nothing written";
}

} // namespace
