// kiv-modsim's command line and control lines.
#include "sim/modsim_options.h"
#include "sim/simulator.h"

#include <gtest/gtest.h>

using namespace kiv::sim;

// Feeds argument lists to the parser and text lines to a running simulator, and checks what comes
// out of each. Parsing fills a ModsimOptions with one configuration per module, from which a
// SimModule can be built directly; on bad input it returns false and puts the reason in the error
// text. Control lines act on a Simulator at the time passed with them and answer in text, with
// refusals starting with "error:". Frames they cause wait in the simulator until takeDue fetches
// them.
TEST(ModsimOptions, ModulesFromTheCommandLine)
{
    ModsimOptions o;
    QString error;
    ASSERT_TRUE(parseModsimOptions({"--count", "3", "--family", "hcs12", "--type", "7", "--serial", "100",
                                    "--bl-id", "600", "--bl-ext", "0", "--bl-nibble", "1", "--bl-baud", "3",
                                    "--app-baud", "4", "--stop-status", "2", "--generation", "new",
                                    "--state", "/tmp/x", "--bus", "b1", "--hw-bl", "37",
                                    "--canopen-node", "5"},
                                   o, error))
        << error.toStdString();
    ASSERT_EQ(o.modules.size(), 3u);
    // Serials count up from the given one: 100, 101, 102.
    EXPECT_EQ(o.modules[2].serial, 102u);
    EXPECT_EQ(o.modules[0].family, Family::HCS12);
    // The identifier is read as hexadecimal without a prefix, and as it has no X the counting
    // digit comes from --bl-nibble.
    EXPECT_EQ(o.modules[0].blId, 0x600u);
    EXPECT_FALSE(o.modules[0].blExt);
    EXPECT_EQ(o.modules[0].blNibble, 1);
    EXPECT_EQ(o.modules[0].blBaud, 3);
    EXPECT_EQ(o.modules[0].appBaud, 4);
    EXPECT_EQ(o.modules[0].stopStatus, 2);
    EXPECT_EQ(o.stateDir, "/tmp/x");
    EXPECT_EQ(o.bus, "b1");
    EXPECT_EQ(o.modules[0].hwBootloaderPin, 37);
    EXPECT_EQ(o.modules[0].canOpenNode, 5);
    SimModule m(o.modules[0]);
    // The pin is stored in byte 88 with its complement in byte 87: 37 is 0x25, and 0xDA is 0x25
    // with its bits inverted.
    EXPECT_EQ(uint8_t(m.eeprom()[87]), 0xDA);
    EXPECT_EQ(uint8_t(m.eeprom()[88]), 0x25);
}

TEST(ModsimOptions, IdentifierTextsWithTheCountingDigit)
{
    struct Case { const char* text; uint32_t id; int nibble; bool ext; };
    // X marks the hex digit that counts and becomes 0 in the base; its place from the right,
    // starting at 0, is the nibble. So 6X0 gives 0x600 with nibble 1. The type follows from the
    // size here: 7F0 fits 11 bits and is standard, 1FFFFFF0 is extended.
    for (const Case& c : {Case{"1FFFFFFX", 0x1FFFFFF0, 0, true}, Case{"6X0", 0x600, 1, false},
                          Case{"7fX", 0x7F0, 0, false}}) {
        ModsimOptions o;
        QString error;
        ASSERT_TRUE(parseModsimOptions({"--bl-id", c.text}, o, error)) << error.toStdString();
        EXPECT_EQ(o.modules[0].blId, c.id) << c.text;
        EXPECT_EQ(o.modules[0].blNibble, c.nibble) << c.text;
        EXPECT_EQ(o.modules[0].blExt, c.ext) << c.text;
    }
}

TEST(ModsimOptions, BadInputIsNamed)
{
    struct Case { QStringList args; const char* part; };
    // Serial 16777215 is the largest 24-bit number, so it is the second module's 16777216 that
    // fails. The long interface name has 17 characters, over the limit of 15.
    const Case cases[] = {
        {{"--count", "0"}, "--count"},   {{"--count", "273"}, "--count"},
        {{"--family", "Z80"}, "Z80"},    {{"--bl-baud", "12"}, "--bl-baud"},
        {{"--serial"}, "value missing"}, {{"--what"}, "unknown option"},
        {{"--serial", "16777215", "--count", "2"}, "24 bits"},
        {{"--eeprom", "/no/such/file"}, "cannot read"},
        {{"--generation", "mid"}, "new or old"},
        {{"--bl-id", "6XX"}, "one X"},           {{"--bl-id", "GG0"}, "hexadecimal"},
        {{"--socketcan", "can1_but_longer_x"}, "15 characters"}, {{"--socketcan", "can/1"}, "\"can/1\""},
        {{"--socketcan"}, "value missing"},
    };
    for (const Case& c : cases) {
        ModsimOptions o;
        QString error;
        EXPECT_FALSE(parseModsimOptions(c.args, o, error)) << c.args.join(' ').toStdString();
        // The text has to name the option or value at fault, not just report a failure.
        EXPECT_TRUE(error.contains(c.part)) << error.toStdString();
    }
}

TEST(ModsimControl, Lines)
{
    Simulator sim;
    sim.addModule({});
    EXPECT_EQ(applyControl(sim, "power off 0", 10), "ok");
    EXPECT_FALSE(sim.module(0).powered());
    EXPECT_EQ(applyControl(sim, "power on 0", 20), "ok");
    EXPECT_TRUE(sim.module(0).inBootloader());
    EXPECT_EQ(applyControl(sim, "lock on 0", 20), "ok");
    // A lock set by a control line is visible as stop status 1.
    EXPECT_EQ(sim.module(0).stopStatus(), 1);
    // The numbers after the kind are index, value and count, in the same order as the fields given
    // to addFault.
    EXPECT_EQ(applyControl(sim, "fault 0 address dlc 0 7 1", 20), "ok");
    EXPECT_TRUE(applyControl(sim, "status 0", 20).startsWith("module 0 power on bootloader"));
    // Drops the start-up message left by the power on, so that the next takeDue holds nothing but
    // the remote frame.
    sim.takeDue(20);
    EXPECT_EQ(applyControl(sim, "remote 0", 30), "ok");
    auto out = sim.takeDue(30);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame.ID, 0x1FFFFFF0);
    EXPECT_EQ(out[0].frame.MSGTYPE, MSGTYPE_EXTENDED | MSGTYPE_RTR);
    // Module 1 does not exist here, and an empty line is an error too, not a line to skip.
    for (const char* bad : {"power on 1", "fault 0 nowhere dlc", "fault 0 address dlc x 1 1", "jump", ""})
        EXPECT_TRUE(applyControl(sim, bad, 20).startsWith("error:")) << bad;
}

TEST(ModsimOptions, HelpNamesEveryOption)
{
    // every option the parser takes, with a value it accepts
    const QStringList options[] = {
        {"--count", "1"}, {"--family", "HCS08"}, {"--type", "3"}, {"--serial", "1"}, {"--generation", "new"},
        {"--bl-id", "1FFFFFFX"}, {"--bl-nibble", "0"}, {"--bl-ext", "1"}, {"--bl-baud", "5"}, {"--app-baud", "5"},
        {"--stop-status", "0"}, {"--bl-version", "70"}, {"--hw-bl", "0"}, {"--canopen-node", "0"},
        {"--no-program"}, {"--locked"}, {"--boot-window", "1000"}, {"--silent-start"}, {"--answer-id0"},
        {"--erase-status", "41"}, {"--erase-silent"}, {"--silent-after-error"}, {"--late-erase-status", "41"},
        {"--state", "/tmp/s"},
        {"--bus", "main"}, {"--hub", "127.0.0.1:1"}, {"--help"}, {"--respond", "100,0=>101,0,01"},
        {"--respond-baud", "5"}, {"--socketcan", "can1"},
    };
    const QString usage = modsimUsage();
    for (const QStringList& o : options) {
        // A fresh object for each option shows that it parses alone, without values left by the
        // one before.
        ModsimOptions parsed;
        QString error;
        EXPECT_TRUE(parseModsimOptions(o, parsed, error)) << o.join(' ').toStdString() << ": " << error.toStdString();
        // The added space keeps a longer option from standing in for a shorter one: --respond-baud
        // would otherwise satisfy the check for --respond.
        EXPECT_TRUE(usage.contains(o[0] + ' ')) << o[0].toStdString();
    }
    ModsimOptions parsed;
    QString error;
    ASSERT_TRUE(parseModsimOptions({"--help"}, parsed, error));
    EXPECT_TRUE(parsed.help);
}

TEST(ModsimOptions, EraseStatusAndSilentBootloaderFromTheCommandLine)
{
    ModsimOptions o;
    QString error;
    // Status codes are given in decimal: 41 is 0x29.
    ASSERT_TRUE(parseModsimOptions({"--erase-status", "41", "--erase-silent", "--silent-after-error",
                                    "--late-erase-status", "41"},
                                   o, error))
        << error.toStdString();
    EXPECT_EQ(o.bootloader.lateEraseStatus, 0x29);
    EXPECT_EQ(o.bootloader.eraseStatus, 0x29);
    EXPECT_TRUE(o.bootloader.eraseSilent);
    EXPECT_TRUE(o.bootloader.silentAfterError);
    EXPECT_FALSE(o.help);
    ModsimOptions d;
    // An empty argument list is valid and leaves the defaults, with both statuses 0 and the flags
    // off.
    ASSERT_TRUE(parseModsimOptions({}, d, error));
    EXPECT_EQ(d.bootloader.eraseStatus, 0);
    EXPECT_FALSE(d.bootloader.eraseSilent);
    EXPECT_FALSE(d.bootloader.silentAfterError);
    EXPECT_EQ(d.bootloader.lateEraseStatus, 0);
    // 0 is the value an unset late status has and is not accepted as an argument; 256 no longer
    // fits the status byte.
    EXPECT_FALSE(parseModsimOptions({"--late-erase-status", "0"}, o, error));
    EXPECT_FALSE(parseModsimOptions({"--erase-status", "256"}, o, error));
    EXPECT_TRUE(error.contains("--erase-status")) << error.toStdString();
}
