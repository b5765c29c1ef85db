// Path splitting, bootloader identifier texts, the identifier block and small helpers.
#include "shell/helpers/general_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/helpers/text_trim.h"

#include <gtest/gtest.h>

namespace {

// Checks pure text and number helpers, mostly with tables of inputs and expected results: path
// splitting, the bootloader identifier text and its address block, feature levels, sound names and
// the fitting of message arguments. The identifier functions belong together, as parsing splits a
// text into value, kind and X position, and formatting must rebuild the same text from these
// three. Loops name the failing row through a trace or a streamed value.
struct PathCase {
    const char* path;
    const char* folder;
    const char* name;
};

TEST(PathHelpers, FolderAndNameOfMixedAndTrailingSeparators)
{
    // Blanks around the path are trimmed. A slash takes precedence, so "a/b\c" splits at the slash
    // although a backslash comes later. With a separator at the end the name is empty and the
    // folder loses one more level, as "/x/y/" gives "/x".
    const PathCase cases[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt"},
        {"C:\\a\\", "C:", ""},
        {"C:\\", "", ""},
        {"", "", ""},
        {"a/b\\c", "a", "b\\c"},
        {"file.txt", "", "file.txt"},
        {"  /x/y/z.s19  ", "/x/y", "z.s19"},
        {"/x/y/", "/x", ""},
        {"/", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Get_Path_Folder(c.path), QString(c.folder));
        EXPECT_EQ(Get_Path_Name(c.path), QString(c.name));
    }
}

TEST(PathHelpers, SplitPathKnowsOnlyBackslash)
{
    QString folder = "unchanged", name;
    Split_Path("  C:\\a\\b.txt ", folder, name);
    EXPECT_EQ(folder, "C:\\a");
    EXPECT_EQ(name, "b.txt");

    // Without a backslash the folder argument is not written at all, so a caller keeps whatever it
    // held before. A forward slash does not count as a separator here.
    folder = "unchanged";
    Split_Path("bare.txt", folder, name);
    EXPECT_EQ(folder, "unchanged");
    EXPECT_EQ(name, "bare.txt");

    folder = "unchanged";
    Split_Path("a/b", folder, name);
    EXPECT_EQ(folder, "unchanged");
    EXPECT_EQ(name, "a/b");
}

TEST(PathHelpers, JoinAndStopStatus)
{
    // A blank is added after the delimiter, so "," joins as ", ".
    EXPECT_EQ(Join_Array_Text({"A", "B", "C"}, ","), "A, B, C");
    EXPECT_EQ(Join_Array_Text({}, ","), "");
    // Codes without a name, here 9 and 255, come back as their decimal number.
    const std::pair<int, const char*> stops[] = {{0, "OK"}, {1, "NOT_STOP"}, {2, "STOP_PROG(Reset)"},
                                                 {3, "STOP_USER_PROG"}, {4, "NO PROG"}, {9, "9"}, {255, "255"}};
    for (auto [v, t] : stops)
        EXPECT_EQ(Stop_Status_Text(uint8_t(v)), QString(t)) << v;
}

// The value is the text with its X replaced by 0, and the nibble is the position of the X counted
// from the right, starting at 0. In rows that fail, -9 is a filler.
struct BlCase {
    const char* text;
    int32_t result;
    const char* upper;
    const char* value;
    int32_t extended;
    int32_t nibble;
};

TEST(BlIdText, ParseCases)
{
    // Result 33 stands for a text without exactly one X, and 34 for a wrong character or too many
    // digits. More than three digits make the identifier extended, as "7FEX" shows. An outer blank
    // is dropped from the value but still counts for the position: "7FX " gives nibble 1, where
    // "7FX" gives 0.
    const BlCase cases[] = {
        {"1ffffffx", 0, "1FFFFFFX", "1FFFFFF0", 1, 0},
        {"7FX", 0, "7FX", "7F0", 0, 0},
        {"7XF", 0, "7XF", "70F", 0, 1},
        {" 7FX", 0, " 7FX", "7F0", 0, 0},
        {"7FX ", 0, "7FX ", "7F0", 0, 1},
        {"7FF", 33, "7FF", "", -9, -9},
        {"7FXX", 33, "7FXX", "", -9, -9},
        {"", 33, "", "", -9, -9},
        {"7GX", 34, "7GX", "", -9, -9},
        {"7 FX", 34, "7 FX", "", -9, -9},
        {"1FFFFFFFFX", 34, "1FFFFFFFFX", "", -9, -9},
        {"7FEX", 0, "7FEX", "7FE0", 1, 0},
    };
    for (const BlCase& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = c.text, value;
        int32_t ext = -9, nib = -9;
        EXPECT_EQ(Parse_BL_ID_Text(text, value, ext, nib), c.result);
        // The text is changed to upper case in place, even when the parse fails.
        EXPECT_EQ(text, QString(c.upper));
        // The outputs are compared only on success, so the table makes no promise about them after
        // a failure.
        if (c.result == 0) {
            EXPECT_EQ(value, QString(c.value));
            EXPECT_EQ(ext, c.extended);
            EXPECT_EQ(nib, c.nibble);
        }
    }
}

TEST(BlIdText, FormatAndRoundTrip)
{
    EXPECT_EQ(Format_BL_ID_Text("7F0", 0, 0), "7FX");
    EXPECT_EQ(Format_BL_ID_Text("1FFFFFF0", 1, 0), "1FFFFFFX");
    // The value is padded with zeros or cut to its last digits, three or eight for extended, and
    // then the digit at the nibble position becomes X. So "5" turns into "005" and "0X5", and
    // "12345" into "345" and "34X".
    EXPECT_EQ(Format_BL_ID_Text("5", 0, 1), "0X5");
    EXPECT_EQ(Format_BL_ID_Text("12345", 0, 0), "34X");
    EXPECT_EQ(Format_BL_ID_Text("", 1, 7), "X0000000");
    for (const char* t : {"7FX", "7XF", "1FFFFFFX", "1FFFFXFF"}) {
        QString text = t, value;
        int32_t ext = 0, nib = 0;
        ASSERT_EQ(Parse_BL_ID_Text(text, value, ext, nib), 0);
        EXPECT_EQ(Format_BL_ID_Text(value, int16_t(ext), int16_t(nib)), QString(t));
    }
}

TEST(ModuleAddressBytes, BlockAndChecksum)
{
    std::array<uint8_t, 6> b{};
    // The first byte holds the nibble position times 16 plus the extended flag, followed by the
    // address with its high byte first. 01 + 1F + FF + FF + F0 is 782, which is 14 modulo 256, and
    // 255 - 14 = 241 = 0xF1.
    EXPECT_EQ(Build_Module_Address_Bytes(0x1FFFFFF0, 1, 0, b), 0xF1);
    EXPECT_EQ(b, (std::array<uint8_t, 6>{0x01, 0x1F, 0xFF, 0xFF, 0xF0, 0xF1}));
    EXPECT_EQ(Build_Module_Address_Bytes(0x7F0, 0, 1, b), uint8_t(255 - ((0x10 + 0x07 + 0xF0) % 256)));
    EXPECT_EQ(b[0], 0x10);
    EXPECT_EQ(b[3], 0x07);
    EXPECT_EQ(b[4], 0xF0);
    // the position byte keeps only its low 8 bits; the checksum makes the block sum 255
    Build_Module_Address_Bytes(0x12345678, 1, 17, b);
    // 17 * 16 + 1 = 273 does not fit in a byte and is stored as 17.
    EXPECT_EQ(b[0], uint8_t(17 * 16 + 1));
    unsigned sum = 0;
    for (uint8_t x : b)
        sum += x;
    EXPECT_EQ(sum % 256, 255u);
}

TEST(LibFeatureLevel, Table)
{
    struct C { int16_t fam, ver, level; };
    // Each row is family, version and expected level, with pairs on both sides of a step, such as
    // 2/36 and 2/37. Families 1, 0 and 7 give 0 however high the version is, and so does a
    // negative version.
    const C cases[] = {
        {2, 37, 6}, {2, 36, 5}, {2, 35, 4}, {2, 14, 4}, {2, 13, 2}, {2, 12, 2}, {2, 11, 1}, {2, 10, 0},
        {6, 36, 5}, {3, 9, 6}, {3, 8, 5}, {3, 2, 4}, {3, 1, 1}, {3, 0, 0}, {3, -1, 0},
        {4, 24, 6}, {4, 23, 5}, {4, 6, 4}, {4, 5, 3}, {5, 5, 3}, {4, 4, 2}, {4, 2, 2}, {4, 1, 1}, {4, 0, 0},
        {1, 99, 0}, {0, 50, 0}, {7, 50, 0},
    };
    for (const C& c : cases)
        EXPECT_EQ(Get_Lib_Feature_Level(c.fam, c.ver), c.level) << c.fam << "/" << c.ver;
}

// At file level, so the sound callback can reach it without a capture.
QStringList g_played;

TEST(SystemSound, OnlyKnownIndexesPlay)
{
    g_played.clear();
    kiv::helpers::setSoundPlayer([](const QString& alias) { g_played << alias; });
    // -1 and 16 lie just outside the range and must stay silent, so three names are expected from
    // five calls.
    for (int32_t i : {-1, 0, 7, 15, 16}) {
        int32_t idx = i;
        Play_System_Sound(idx);
    }
    kiv::helpers::setSoundPlayer(nullptr);
    EXPECT_EQ(g_played, (QStringList{"SystemQuestion", "MailBeep", "SystemStart"}));
}

} // namespace

namespace {

// A text fitted to a row of at most max characters keeps the pattern's words whole and
// shortens the arguments, the last one first.
TEST(FitArgs, ShortensTheArgumentsLastFirstAndKeepsThePatternWhole)
{
    const QString tail = QStringLiteral(" Die Zeilen warten.");
    const QString pattern = QStringLiteral("Nicht geschrieben: %1 in %2: %3.") + tail;
    struct C {
        const char* name;
        QString a1, a2, a3;
        qsizetype max;
        QString want;
    };
    const QString longError(300, QLatin1Char('e'));
    const QString longStore(300, QLatin1Char('s'));
    // An empty last field means that the exact text is not compared and just the length, start and
    // end are checked. In the last row an argument itself reads "%3". It must survive, so the
    // arguments cannot be filled in one after the other.
    const C cases[] = {
        {"fits", "MNR 1", "db", "kaputt", 255, "Nicht geschrieben: MNR 1 in db: kaputt. Die Zeilen warten."},
        {"the error shortened", "MNR 1", "db", longError, 80, ""},
        {"store and error shortened", "MNR 1", longStore, longError, 80, ""},
        {"an argument with a placeholder is not filled again", "%3", "db", "x", 255,
         "Nicht geschrieben: %3 in db: x. Die Zeilen warten."},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = Fit_Args(pattern, {c.a1, c.a2, c.a3}, c.max);
        EXPECT_LE(out.size(), c.max);
        EXPECT_TRUE(out.startsWith("Nicht geschrieben: MNR 1 in ") || out.startsWith("Nicht geschrieben: %3"))
            << out.toStdString();
        EXPECT_TRUE(out.endsWith("." + tail)) << out.toStdString();
        if (!c.want.isEmpty())
            EXPECT_EQ(out, c.want);
    }
    // The fixed words take 45 characters and the first two arguments 7, which leaves 28 of 80 for
    // the error: 25 letters and three dots. The fourth dot in the check below is the full stop of
    // the pattern.
    const QString error = Fit_Args(pattern, {"MNR 1", "db", longError}, 80);
    EXPECT_TRUE(error.contains(": eee")) << error.toStdString();
    EXPECT_TRUE(error.contains("e....")) << error.toStdString();
    EXPECT_EQ(error.size(), 80);
    // The error is cut first, down to its three dots. That is not enough, so the store is
    // shortened too, to at most 80 - 45 - 5 - 3 = 27 characters, while "MNR 1" stays whole.
    const QString both = Fit_Args(pattern, {"MNR 1", longStore, longError}, 80);
    EXPECT_TRUE(both.contains(" in sss")) << both.toStdString();
    EXPECT_TRUE(both.contains(": ....")) << both.toStdString();
}

} // namespace
