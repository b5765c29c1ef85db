// The batch exit, the library load test and the small text functions.
#include "can/batch_exit.h"
#include "production/production_log.h"
#include "shell/shell_globals.h"
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(SmallTexts, Hex8TrimCtrlTrimNul)
{
    EXPECT_EQ(Hex8("1A", 4), "001A");
    EXPECT_EQ(Hex8("12345", 4), "2345");
    EXPECT_EQ(Hex8("", 3), "000");
    EXPECT_EQ(Hex8("ABCDEF12", 8), "ABCDEF12");
    EXPECT_EQ(Hex8("7", 10), "000000007");
    EXPECT_EQ(Trim_Ctrl(QString(" \t") + QChar(0) + "a b" + QChar(0) + " \r\n"), "a b");
    EXPECT_EQ(Trim_Ctrl(QString("  ") + QChar(0) + QChar(0) + " "), "");
    QString buf = "abc";
    buf += QChar(0);
    buf += QString(252, QChar('z'));
    EXPECT_EQ(Trim_Nul(buf), "abc");
    EXPECT_EQ(Trim_Nul("plain"), "plain");
    EXPECT_EQ(Trim_Nul(""), "");
}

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
    gAppPath = bin;
    EXPECT_EQ(Check_Dll("libkiv_regserver_standin.so"), 2);
    gAppPath.clear();
}

TEST(PreExitProcessDeath, EndsWithTheCodeAfterTheCleanup)
{
    EXPECT_EXIT(
        {
            kiv::production::resetProductionLog();
            PreExitProcess(17, QString());
        },
        ::testing::ExitedWithCode(17), "");
}

TEST(PreExitProcessDeath, S0ReportWithoutFileGoesToStandardError)
{
    EXPECT_EXIT(
        {
            gGenerateS0Mode = 1;
            PreExitProcess(122, "Report text");
        },
        ::testing::ExitedWithCode(122), "Report text");
}

} // namespace
