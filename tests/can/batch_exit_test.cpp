// The batch exit, the library load test and the small text functions.
#include "shell/helpers/batch_exit.h"
#include "shell/helpers/text_trim.h"
#include "shell/command_line/command_line.h"
#include "shell/shell_globals.h"
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Hex8 pads on the left with zeros or keeps the rightmost digits, so "12345" at width 4 gives
// "2345". At most eight zeros are put in front, which is why "7" at width 10 comes out with nine
// characters. Trim_Ctrl strips blanks, control characters and NULs from both ends but keeps those
// between the words.
TEST(SmallTexts, Hex8TrimCtrlTrimNul)
{
    EXPECT_EQ(Hex8("1A", 4), "001A");
    EXPECT_EQ(Hex8("12345", 4), "2345");
    EXPECT_EQ(Hex8("", 3), "000");
    EXPECT_EQ(Hex8("ABCDEF12", 8), "ABCDEF12");
    EXPECT_EQ(Hex8("7", 10), "000000007");
    EXPECT_EQ(Trim_Ctrl(QString(" \t") + QChar(0) + "a b" + QChar(0) + " \r\n"), "a b");
    EXPECT_EQ(Trim_Ctrl(QString("  ") + QChar(0) + QChar(0) + " "), "");
    // Imitates a fixed buffer of 256 characters, 3 + 1 + 252: the text ends at the first NUL, and
    // the filling behind it must not show.
    QString buf = "abc";
    buf += QChar(0);
    buf += QString(252, QChar('z'));
    EXPECT_EQ(Trim_Nul(buf), "abc");
    EXPECT_EQ(Trim_Nul("plain"), "plain");
    EXPECT_EQ(Trim_Nul(""), "");
}

// The results tell three cases apart: 0 when the library can't be loaded, 1 when it loads, and 2
// when it also offers registration.
TEST(CheckDll, MissingPlainAndRegisteringLibraries)
{
    EXPECT_EQ(Check_Dll("libdefinitely_missing_kiv.so"), 0);
    EXPECT_EQ(Check_Dll(""), 0);
    EXPECT_EQ(Check_Dll("libm.so.6"), 1);
    // a library in the program folder is found by its bare name
    QString bin = kivtest::binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + "/../bin";
    const QStringList libs = QDir(bin).entryList({"libkiv_regserver_standin.so"}, QDir::Files);
    if (libs.isEmpty())
        GTEST_SKIP() << "no registering stand-in library built";
    // The bare name is looked up in gAppPath, so it is set for this one call and cleared again for
    // later tests.
    gAppPath = bin;
    EXPECT_EQ(Check_Dll("libkiv_regserver_standin.so"), 2);
    gAppPath.clear();
}

TEST(PreExitProcessDeath, S0ReportLandsBesideTheS19File)
{
    kivtest::ScratchDir d;
    const QString report = d.file("S0_Generate_Err.txt");
    // The block runs in a child process, as PreExitProcess ends the process. The globals set there
    // don't change in this process, but the report file does reach it through the disk.
    EXPECT_EXIT(
        {
            gGenerateS0Mode = 1;
            gGenS0S19File = d.file("app.s19");
            PreExitProcess(122, "Report text");
        },
        ::testing::ExitedWithCode(122), "");
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Report text\r\n"));
}

// Both conditions are needed for a report: the S0 mode and a text. Each child breaks one of them
// and must still end with the code it was given.
TEST(PreExitProcessDeath, NoReportOutsideS0RunsOrWithEmptyText)
{
    kivtest::ScratchDir d;
    EXPECT_EXIT(
        {
            gGenerateS0Mode = 0;
            gGenS0S19File = d.file("app.s19");
            PreExitProcess(3, "Report text");
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            gGenerateS0Mode = 1;
            gGenS0S19File = d.file("app.s19");
            PreExitProcess(4, QString());
        },
        ::testing::ExitedWithCode(4), "");
    EXPECT_FALSE(QFile::exists(d.file("S0_Generate_Err.txt")));
}

// Without an S19 file there is no folder to put the report in, so the text has to appear on
// standard error, where the last argument looks for it.
TEST(PreExitProcessDeath, S0ReportWithoutS19FileIsNeverWrittenToTheRoot)
{
    EXPECT_EXIT(
        {
            gGenerateS0Mode = 1;
            gGenS0S19File.clear();
            PreExitProcess(118, "No root report");
        },
        ::testing::ExitedWithCode(118), "No root report");
}

// The folder doesn't exist, so the write fails. Standard error must then carry the path that was
// tried, followed by the text; the expression in between also allows line breaks.
TEST(PreExitProcessDeath, UnwritableReportGoesToStandardError)
{
    EXPECT_EXIT(
        {
            gGenerateS0Mode = 1;
            gGenS0S19File = "/nonexistent-folder-kiv/app.s19";
            PreExitProcess(122, "Report text");
        },
        ::testing::ExitedWithCode(122), "nonexistent-folder-kiv/S0_Generate_Err.txt(.|\n)*Report text");
}

} // namespace
