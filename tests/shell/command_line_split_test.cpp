// Command-line splitting, the exit-code report texts, the help text and the OEM conversion.
#include "shell/command_line/command_line.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles_low.h"

#include <gtest/gtest.h>

using kiv::cmdline::splitCommandLine;

// Checks the text side of the command line without a parse: how a raw line becomes words, an exit
// code becomes a report, the help is laid out and text is turned into code page 850. The functions
// are called directly, with no fixture around them. The report and help tests choose the language
// first, since their expected texts depend on it.
TEST(CommandLineSplit, Table)
{
    struct Case { QString raw; QStringList args; };
    // A blank line still gives one empty word, so the list is not empty. Quotes end a word even
    // without a blank, so ab"cd"ef gives three, and a missing closing quote takes the rest of the
    // line. Repeated tabs add no words, but a quoted empty one between others is kept.
    const Case cases[] = {
        {"", {""}},
        {"   \t ", {""}},
        {"/FLASH_CMD /S19_FILE a.s19", {"/FLASH_CMD", "/S19_FILE", "a.s19"}},
        {"/S19_FILE \"C:\\my files\\a b.s19\"", {"/S19_FILE", "C:\\my files\\a b.s19"}},
        {"/S19_FILE\"x y.s19\"", {"/S19_FILE", "x y.s19"}},
        {"a\tb\t\tc", {"a", "b", "c"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"tab\tinside\" x", {"tab\tinside", "x"}},
        {"\"open end", {"open end"}},
        {"ab\"cd\"ef", {"ab", "cd", "ef"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitCommandLine(c.raw), c.args) << c.raw.toStdString();
}

TEST(CommandLineSplit, MoreThanTheMaximumIsCutAndCounted)
{
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words.append(QString::number(i));
    QStringList dropped;
    // The 50 is the highest index kept, not the count: of the words 0 to 59, 0 to 50 stay, which
    // is 51, and the nine from 51 to 59 are dropped.
    const QStringList args = splitCommandLine(words.join(' '), 50, &dropped);
    ASSERT_EQ(args.size(), 51);
    EXPECT_EQ(args.last(), "50");
    EXPECT_EQ(dropped.size(), 9);
    EXPECT_EQ(dropped.first(), "51");
    // A line within the limit must empty the list that the call before filled, or old words would
    // be taken as dropped again.
    splitCommandLine("a b", 50, &dropped);
    EXPECT_TRUE(dropped.isEmpty());
}

TEST(CommandLineReport, TextsByCode)
{
    kivtest::profiles::language(2);
    struct Case { int code; QString text; QString extra; QString report; };
    // Code 118 ignores the text it is given, 91 uses the extra text as well, and 144 returns the
    // text unchanged. Code 3 shows the fallback.
    const Case cases[] = {
        {0, "S0", "", "S0 successfully finished"},
        {21, "no adapter", "", "Error while initializing CAN interface\r\nno adapter"},
        {32, "/x/a.s19", "", "s19 file not found: /x/a.s19"},
        {36, "999K", "", "/BAUDRATE 999K invalid"},
        {52, "xyz", "", "Command unknown: xyz"},
        {91, "7", "0, 1", "The specified Vector channel index 7 couldn't be found. Possible are index numbers 0, 1."},
        {118, "ignored", "", "/LIB_VERSION not specified"},
        {119, "v1", "", "LIB_VERSION not numeric: v1"},
        {144, "help", "", "help"},
        {3, "", "", "Error text not found!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cmd_Exit_Report(c.code, c.text, c.extra), c.report) << c.code;
    kivtest::profiles::language(1);
    EXPECT_EQ(Cmd_Exit_Report(122, "", ""), QStringLiteral("Fehler beim Schreiben der S0-Zeilen in die s19-Datei"));
}

TEST(CommandLineReport, HelpTextPadsTheLeftColumn)
{
    kivtest::profiles::language(2);
    const QString help = kiv::cmdline::helpText();
    const QStringList lines = help.split("\r\n");
    EXPECT_EQ(lines.first(), "Parameters: ");
    // The left column is filled to 20 characters and " : " follows: the 17 characters here get
    // three blanks.
    EXPECT_EQ(lines[2], "/s19_file <file>*    : Absolute or relative path to s19 file");
    EXPECT_TRUE(help.contains("/bl_id_ext           : "));
    EXPECT_TRUE(help.endsWith("at least s19-file or script-file has to be specified"));
    // A text longer than the width comes back uncut, here 25 characters for a width of 20.
    EXPECT_EQ(Pad_Right("/ignore_module_check_long", 20), "/ignore_module_check_long");
}

TEST(CommandLineReport, OemTextGivesCp850Bytes)
{
    // "ü" is 0xFC in Windows-1252 and 0x81 in CP850; "ä" 0xE4 and 0x84.
    const QString oem = To_OEM_Text(QStringLiteral("Prüfung ä"));
    // Each character of the result holds one CP850 byte, so nine letters stay nine; as UTF-8 bytes
    // the two umlauts would make it 11.
    ASSERT_EQ(oem.size(), 9);
    EXPECT_EQ(oem[2].unicode(), 0x81);
    EXPECT_EQ(oem.left(2), "Pr");
    EXPECT_EQ(To_OEM_Text("plain ASCII"), "plain ASCII");
}
