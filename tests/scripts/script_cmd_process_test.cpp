// /FLASH_CMD /SCRIPT end to end: the built program against kiv-canhub and kiv-modsim
// processes (modules and a responder node); the exit code and the log file tell the outcome.
#include "tests/common/flash_cmd_rig.h"

#include <QFile>
#include <gtest/gtest.h>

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
