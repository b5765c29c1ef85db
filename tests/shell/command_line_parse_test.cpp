// The command-line parse: start words, flashing values and their exit codes, S0 stamping values.
#include "shell/command_line/command_line.h"
#include "shell/command_line/command_line_parse.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using kiv::cmdline::parseArguments;
using kiv::cmdline::splitCommandLine;

namespace {

class CommandLineParse : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::shell::resetShellGlobals();
        kiv::settings::resetSettings();
        kiv::cmdline::resetCommandLine();
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        kiv::shell::setProgramFolders(dir.path());
        QDir(dir.path()).mkpath("DATA");
        touch(dir.file("a.s19"));
        touch(dir.file("s.txt"));
        touch(dir.file("DATA/IO_DEF_Modul.MDB"));
        kivtest::profiles::language(2);
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kiv::cmdline::resetCommandLine();
        kiv::shell::resetShellGlobals();
        kiv::settings::resetSettings();
        gKivMode = 0;
    }
    static void touch(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    kiv::cmdline::ParseOutcome parse(const QString& raw)
    {
        QString line = raw;
        line.replace("$D", dir.path());
        return parseArguments(splitCommandLine(line));
    }
    kivtest::ScratchDir dir;
};

} // namespace

TEST_F(CommandLineParse, NormalModeStartWords)
{
    EXPECT_EQ(parse("   ").code, 0);
    EXPECT_EQ(gStartMode, 0);
    EXPECT_EQ(gKivMode, 0);

    EXPECT_EQ(parse("kiv").code, 0);
    EXPECT_EQ(gKivMode, 1);
    EXPECT_EQ(parse("/flasher /S19_FILE nowhere.s19 /unknown").code, 0);
    EXPECT_EQ(gStartMode, 1);
    EXPECT_EQ(gFlashCmdMode, 0);

    gKivMode = 1;
    EXPECT_EQ(parse("/produktion").code, 0);
    EXPECT_EQ(gStartMode, 2);
    EXPECT_EQ(gKivMode, 1);
    EXPECT_EQ(gProductionActive, 1);
    EXPECT_EQ(INI_Read_Key("Production", "ProductionActive", "<absent>"), "1");
}

TEST_F(CommandLineParse, FlashingErrorsTable)
{
    struct Case { QString line; int code; QString report; };
    const Case cases[] = {
        {"/FLASH_CMD", 48, ""},
        {"/FLASH_CMD /S19_FILE $D/none.s19", 32, "$D/none.s19"},
        {"/FLASH_CMD /SCRIPT $D/none.txt", 64, "$D/none.txt"},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /MODULE one", 38, "one"},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /BL_ID 1FFFFFFF", 33, ""},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /BL_ID 1FXXFFFF", 33, ""},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /BL_ID 1GFX", 34, ""},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /BAUDRATE 999k", 36, "999K"},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /LOG x.doc", 69, "x.doc"},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /INTERFACE 4", 80, ""},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /INTERFACE", 80, ""},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /SH_NETNUMBER 1001", 85, ""},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /NETHANDLE 99", 82, ""},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /NETHANDLE 0X51", 82, ""},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /CHANNELINDEX 64", 88, ""},
        {"/FLASH_CMD /S19_FILE $D/a.s19 /NOSUCH", 52, "/NOSUCH"},
        {"/FLASH_CMD /S19_FILE $D/a.s19 S19_FILE", 52, "S19_FILE => Did you possibly only miss the '/' prefix sign?"},
    };
    for (const Case& c : cases) {
        kiv::cmdline::resetCommandLine();
        kiv::shell::resetShellGlobals();
        const auto out = parse(c.line);
        QString report = c.report;
        report.replace("$D", dir.path());
        EXPECT_EQ(out.code, c.code) << c.line.toStdString();
        EXPECT_EQ(out.reportText, report) << c.line.toStdString();
        EXPECT_EQ(gFlashCmdMode, 1);
    }
}

TEST_F(CommandLineParse, FlashingValues)
{
    auto out = parse("/FLASH_CMD /S19_FILE \"$D/a.s19\" /SCRIPT $D/s.txt /BAUDRATE 250K /INTERFACE 8 "
                     "/NETHANDLE 0x51 /SH_NETNUMBER 1000 /CHANNELINDEX 63 /LOG run.LOG /MODULE all "
                     "/IGNORE_MODULE_CHECK /LNGID 2 \"\"");
    ASSERT_EQ(out.code, 0) << out.reportText.toStdString();
    EXPECT_EQ(gCmdS19File, dir.file("a.s19"));
    EXPECT_EQ(gCmdScriptFile, dir.file("s.txt"));
    EXPECT_EQ(gCmdBaudCode, 0x011C);
    EXPECT_EQ(gCmdInterface, 8);
    EXPECT_EQ(gCmdNetHandle, 81);
    EXPECT_EQ(gCmdSontheimNet, 1000);
    EXPECT_EQ(gCmdChannelIndex, 63);
    EXPECT_EQ(gCmdLogFile, "run.LOG");
    EXPECT_EQ(gCmdModule, "all");
    EXPECT_TRUE(gIgnoreModuleCheck);
    EXPECT_EQ(gCmdBlId, 0x1FFFFFF0);
    EXPECT_EQ(gCmdBlIdExt, 1);
    EXPECT_EQ(gCmdBlIdNibble, 0);
    EXPECT_EQ(gCmdDeviceName, "PCAN_USB");
    EXPECT_EQ(gCmdNetName, "ANALYZER");

    kiv::cmdline::resetCommandLine();
    out = parse("/FLASH_CMD /S19_FILE $D/a.s19 /NETHANDLE 51 /INTERFACE 3 /BL_ID 7FX /NOLOG /DEVICENAME dev");
    ASSERT_EQ(out.code, 0);
    EXPECT_EQ(gCmdNetHandle, 51);
    EXPECT_EQ(gCmdInterface, 3);
    EXPECT_EQ(gCmdBlId, 0x7F0);
    EXPECT_EQ(gCmdBlIdExt, 0);
    EXPECT_EQ(gCmdBlIdNibble, 0);
    EXPECT_EQ(gCmdLogFile, "NO");
    EXPECT_EQ(gCmdDeviceName, "dev");

    kiv::cmdline::resetCommandLine();
    out = parse("/FLASH_CMD /BL_ID_EXT /BL_ID 1FFFFFFX /S19_FILE $D/a.s19");
    ASSERT_EQ(out.code, 0);
    EXPECT_EQ(gCmdBlId, 0x1FFFFFF0);
    EXPECT_EQ(gCmdBlIdExt, 1);
    EXPECT_EQ(gCmdBlIdNibble, 0);

    kiv::cmdline::resetCommandLine();
    out = parse("/FLASH_CMD /BL_ID_EXT /BL_ID 7FX /S19_FILE $D/a.s19");
    ASSERT_EQ(out.code, 0);
    EXPECT_EQ(gCmdBlIdExt, 1);
}

TEST_F(CommandLineParse, NumericSwitchesTakeAnyNumberInTheirRange)
{
    struct Case { QString value; int interfaceCode; int interface; int netCode; int net; };
    const Case cases[] = {
        {"2.5", 0, 2, 0, 2}, {"3.5", 80, -1, 0, 4}, {" 5 ", 0, 5, 0, 5}, {"8.0", 0, 8, 0, 8},
        {"1e0", 0, 1, 0, 1}, {"-0.4", 80, -1, 85, -1}, {"x", 80, -1, 85, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        kiv::cmdline::resetCommandLine();
        auto out = parse("/FLASH_CMD /S19_FILE $D/a.s19 /INTERFACE \"" + c.value + "\"");
        EXPECT_EQ(out.code, c.interfaceCode);
        if (c.interfaceCode == 0)
            EXPECT_EQ(gCmdInterface, c.interface);
        kiv::cmdline::resetCommandLine();
        out = parse("/FLASH_CMD /S19_FILE $D/a.s19 /SH_NETNUMBER \"" + c.value + "\"");
        EXPECT_EQ(out.code, c.netCode);
        if (c.netCode == 0)
            EXPECT_EQ(gCmdSontheimNet, c.net);
    }
    kiv::cmdline::resetCommandLine();
    EXPECT_EQ(parse("/FLASH_CMD /S19_FILE $D/a.s19 /CHANNELINDEX 62.6 /NETHANDLE 97.5").code, 0);
    EXPECT_EQ(gCmdChannelIndex, 63);
    EXPECT_EQ(gCmdNetHandle, 98);
}

TEST_F(CommandLineParse, FlashingHelp)
{
    const auto out = parse("/FLASH_CMD /?");
    EXPECT_EQ(out.code, 144);
    EXPECT_EQ(out.reportText, kiv::cmdline::helpText());
}

TEST_F(CommandLineParse, GenerateS0Table)
{
    struct Case { QString line; int code; QString report; };
    const Case cases[] = {
        {"/GENERATE_S0", 118, ""},
        {"/GENERATE_S0 /LIB_VERSION 12", 117, ""},
        {"/GENERATE_S0 /LIB_VERSION 12 /IO_DEF_NAME Modul", 51, ""},
        {"/GENERATE_S0 /LIB_VERSION 12 /IO_DEF_NAME Modul /BAUDRATE 250k", 48, ""},
        {"/GENERATE_S0 /S19_FILE $D/none.s19", 32, "$D/none.s19"},
        {"/GENERATE_S0 /IO_DEF_NAME Other", 112, "$D/DATA/IO_DEF_Other.MDB"},
        {"/GENERATE_S0 /IO_DEF_NAME ../x", 112, "../x"},
        {"/GENERATE_S0 /IO_DEF_NAME a\\b", 112, "a\\b"},
        {"/GENERATE_S0 /LIB_VERSION v1", 119, "v1"},
        {"/GENERATE_S0 /LIB_VERSION 3.5", 117, ""},
        {"/GENERATE_S0 /LIB_VERSION -2", 117, ""},
        {"/GENERATE_S0 /BAUDRATE 7k", 36, "7K"},
        {"/GENERATE_S0 /S19_FILE $D/a.s19 /IO_DEF_NAME modul /LIB_VERSION 12 /BAUDRATE 250k /SW_VERSION 1.2 /anything", 0, ""},
    };
    for (const Case& c : cases) {
        kiv::cmdline::resetCommandLine();
        kiv::shell::resetShellGlobals();
        kiv::shell::setProgramFolders(dir.path());
        const auto out = parse(c.line);
        QString report = c.report;
        report.replace("$D", dir.path());
        EXPECT_EQ(out.code, c.code) << c.line.toStdString();
        EXPECT_EQ(out.reportText, report) << c.line.toStdString();
        EXPECT_EQ(gGenerateS0Mode, 1);
    }
    EXPECT_EQ(gGenS0IoDefFile, dir.file("DATA/IO_DEF_Modul.MDB"));
    EXPECT_EQ(gGenS0BaudName, "250k");
    EXPECT_EQ(gGenS0SwVersion, "1.2");
    EXPECT_EQ(gGenS0LibVersion, "12");
}

TEST_F(CommandLineParse, BadFlashingLineEndsTheProcessWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QString line = "/FLASH_CMD /INTERFACE 4";
    EXPECT_EXIT({
        QStringList args = splitCommandLine(line);
        QString report;
        Parse_Command_Line(args, report);
    }, ::testing::ExitedWithCode(80), "");
}

TEST_F(CommandLineParse, TooManyArgumentsEndAFlashingRunSayingHowManyWereDropped)
{
    // a valid switch among the dropped ones is not called unknown
    kiv::cmdline::setDroppedArguments({"/IGNORE_MODULE_CHECK", "/NOLOG"});
    const auto out = parse("/FLASH_CMD /S19_FILE $D/a.s19");
    EXPECT_EQ(out.code, 52);
    EXPECT_TRUE(out.reportIsWhole);
    EXPECT_EQ(out.reportText, LNG_Get_Text(3664) + "2");
    EXPECT_FALSE(out.reportText.contains(LNG_Get_Text(2744)));
}

TEST_F(CommandLineParse, HelpIsPrintedAndEndsWith144)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({
        QStringList args = splitCommandLine("/FLASH_CMD /?");
        QString report;
        Parse_Command_Line(args, report);
    }, ::testing::ExitedWithCode(144), "");
}
