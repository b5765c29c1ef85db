// The command-line parse's values that go through the program's binding of the settings
// port: baud names and bit-timing codes from the CAN layer's baud table, interface numbers
// from its adapter families.
#include "tests/shell/command_line_fixture.h"

#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

// Sends whole command lines through parse() and checks the returned code, the report text and the
// gCmd and gGenS0 globals that the switches fill. Those globals outlive a single parse, so the
// tests call resetCommandLine() before each further line; otherwise a value from the line before
// could pass for a new one. $D in a line stands for the test's own folder, which is why expected
// paths are built with dir.file().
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
    // The 0x prefix makes it hexadecimal, 5 * 16 + 1 = 81; the second line below gives 51 without
    // the prefix and gets 51.
    EXPECT_EQ(gCmdNetHandle, 81);
    EXPECT_EQ(gCmdSontheimNet, 1000);
    EXPECT_EQ(gCmdChannelIndex, 63);
    EXPECT_EQ(gCmdLogFile, "run.LOG");
    EXPECT_EQ(gCmdModule, "all");
    EXPECT_TRUE(gIgnoreModuleCheck);
    // No switch on this line sets the values from here down, so they show what a parse leaves when
    // the boot loader id and the device are not given.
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
    // The X in the last place counts as digit 0, so 7FX becomes 0x7F0, and without /BL_ID_EXT the
    // extended flag is 0.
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
    // A short id does not clear the flag: 7FX alone gave 0 above, with /BL_ID_EXT it gives 1.
    EXPECT_EQ(gCmdBlIdExt, 1);
}

TEST_F(CommandLineParse, NumericSwitchesTakeAnyNumberInTheirRange)
{
    struct Case { QString value; int interfaceCode; int interface; int netCode; int net; };
    // Halves go to the even neighbour: 2.5 gives 2 for both switches, 3.5 gives 4, which is a net
    // number but no interface, hence code 80 there. -0.4 is refused by both although it would
    // round to 0. A -1 marks a refused value and is not compared.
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

TEST_F(CommandLineParse, GenerateS0Table)
{
    struct Case { QString line; int code; QString report; };
    // The first four rows add one switch at a time, and the code moves on to the next one missing.
    // 3.5 and -2 pass as library versions, as their 117 is the code for the missing IO_DEF name,
    // while v1 stops at 119. The good row has to stay last, because the checks after the loop read
    // its globals.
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
        // The mode is set even when the line is refused.
        EXPECT_EQ(gGenerateS0Mode, 1);
    }
    // The line says modul, the result has the spelling Modul.
    EXPECT_EQ(gGenS0IoDefFile, dir.file("DATA/IO_DEF_Modul.MDB"));
    EXPECT_EQ(gGenS0BaudName, "250k");
    EXPECT_EQ(gGenS0SwVersion, "1.2");
    EXPECT_EQ(gGenS0LibVersion, "12");
}
