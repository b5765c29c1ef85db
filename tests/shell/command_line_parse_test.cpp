// The command-line parse: start words, flashing values and their exit codes, S0 stamping values.
#include "tests/shell/command_line_fixture.h"

#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

// Sends whole command lines through the fixture's parse and checks the exit code, the report text
// and the mode globals. In the normal mode a missing file or an unknown switch still gives code 0,
// while after /FLASH_CMD such mistakes end in a code of their own. Two tests call
// Parse_Command_Line itself inside a death test, because it ends the process with that code.
TEST_F(CommandLineParse, NormalModeStartWords)
{
    EXPECT_EQ(parse("   ").code, 0);
    EXPECT_EQ(gStartMode, 0);
    EXPECT_EQ(gKivMode, 0);

    EXPECT_EQ(parse("kiv").code, 0);
    EXPECT_EQ(gKivMode, 1);
    // Without /FLASH_CMD neither the missing file nor the unknown switch is an error; the table
    // below gets 32 and 52 for the same mistakes.
    EXPECT_EQ(parse("/flasher /S19_FILE nowhere.s19 /unknown").code, 0);
    EXPECT_EQ(gStartMode, 1);
    EXPECT_EQ(gFlashCmdMode, 0);

    // Fixes the mode before the parse, so the 1 expected afterwards does not depend on what
    // /flasher left.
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
    // Rows with a.s19, which SetUp creates, pass the file check, so their code comes from the
    // switch behind it. A bare /FLASH_CMD names neither an S19 file nor a script and gives 48. The
    // baud rate 999k is reported in capitals, and /INTERFACE gives 80 both for a bad value and for
    // none.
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
        // The parse leaves its results in globals, so without these resets a switch from one row
        // could still count in the next.
        kiv::cmdline::resetCommandLine();
        kiv::shell::resetShellGlobals();
        const auto out = parse(c.line);
        QString report = c.report;
        report.replace("$D", dir.path());
        EXPECT_EQ(out.code, c.code) << c.line.toStdString();
        EXPECT_EQ(out.reportText, report) << c.line.toStdString();
        // The flashing mode is on even though the line was rejected.
        EXPECT_EQ(gFlashCmdMode, 1);
    }
}

TEST_F(CommandLineParse, FlashingHelp)
{
    const auto out = parse("/FLASH_CMD /?");
    EXPECT_EQ(out.code, 144);
    EXPECT_EQ(out.reportText, kiv::cmdline::helpText());
}

TEST_F(CommandLineParse, BadFlashingLineEndsTheProcessWithItsCode)
{
    // The threadsafe style starts the test program anew for the child instead of only forking,
    // which matters once other threads are running.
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
    // The line itself is good, so the 52 comes from the two dropped arguments alone.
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
