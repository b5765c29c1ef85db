// The module data window's pure rules, as tables.
#include "service/moduledata/moduledata_rules.h"

#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace kiv::moduledata;

namespace {

// One row: the gate's inputs and the text number gateRefusal must give for them, where 0 means
// that nothing refuses.
struct GateCase {
    const char* name;
    Gate gate;
    int16_t refusal;
};
// gtest finds this overload by argument lookup and prints the case name for a failing row instead
// of the raw bytes of the struct.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class GateTable : public ::testing::TestWithParam<GateCase> {};

// The rows also fix which test wins. The closed channel row is busy, has a production download and
// no selection as well, yet expects 1362. The busy row has the production flag set too and expects
// 1361. The refusing rows after these fail one test each, so a change of order among the later
// tests would not show here.
TEST_P(GateTable, FirstFailingTestGivesItsText)
{
    EXPECT_EQ(gateRefusal(GetParam().gate), GetParam().refusal);
}

// channel, busy, production, selected, dataRead, readOnly, noScan
INSTANTIATE_TEST_SUITE_P(
    Moduldaten, GateTable,
    ::testing::Values(GateCase{"channel_closed", {false, true, true, false, false, false, false}, 1362},
                      GateCase{"busy", {true, true, true, true, true, false, false}, 1361},
                      GateCase{"production_download", {true, false, true, true, true, false, false}, 1363},
                      GateCase{"no_scan", {true, false, false, false, true, true, false}, 1364},
                      GateCase{"no_scan_needed", {true, false, false, false, false, true, true}, 0},
                      GateCase{"write_before_read", {true, false, false, true, false, false, false}, 1365},
                      GateCase{"read_without_data", {true, false, false, true, false, true, false}, 0},
                      GateCase{"write_after_read", {true, false, false, true, true, false, false}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuldatenRules, GuardedWordAndPortBit)
{
    // The low byte carries the value and the high byte its complement to 255, so 3 becomes 252 *
    // 256 + 3 = 64515. At 255 the complement is 0 and the word equals the value.
    EXPECT_EQ(guardedWord(3), 252 * 256 + 3);
    EXPECT_EQ(guardedWord(0), 255 * 256);
    EXPECT_EQ(guardedWord(255), 255);
    // The port goes into the high four bits and the bit number into the low four, so 7 and 8 give
    // 0x78.
    EXPECT_EQ(portBitByte(7, 8), 0x78);
    EXPECT_EQ(portBitByte(0, 0), 0);
    // Of the values tried only 3 allows ports up to 15; 2 and 6 both stop at 7.
    EXPECT_EQ(maxPortNumber(3), 15);
    EXPECT_EQ(maxPortNumber(2), 7);
    EXPECT_EQ(maxPortNumber(6), 7);
}

struct DisplayCase {
    int16_t ucType;
    int16_t mask;
    const char* type;
    const char* buses;
};

TEST(ModuldatenRules, ControllerAndBusTexts)
{
    // For type 2 each set bit of the mask names one bus: 5 is binary 101 and gives CAN0 and CAN2,
    // and 0 gives an empty text. Type 1 shows CAN0 even with the mask 0x1F. A type without a name
    // shows "n/a" and the mask as a plain number.
    const DisplayCase cases[] = {{1, 0x1F, "HCS08", "CAN0"},     {2, 5, "HCS12XE / XD", "CAN0, CAN2"},
                                 {2, 0, "HCS12XE / XD", ""},      {2, 0x1F, "HCS12XE / XD", "CAN0, CAN1, CAN2, CAN3, CAN4"},
                                 {3, 5, "n/a", "5"},              {0, 12, "n/a", "12"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ucTypeText(c.ucType), QString::fromUtf8(c.type)) << c.ucType;
        EXPECT_EQ(canActiveText(c.ucType, c.mask), QString::fromUtf8(c.buses)) << c.ucType << "/" << c.mask;
    }
}

TEST(ModuldatenRules, ListEntriesOutOfRangeFallBackToTheFirst)
{
    // Eight entries make 0 to 7 valid, so 9 and -1 both land on entry 0. The bus list has five,
    // which makes 4 its last valid index.
    EXPECT_EQ(copEntry(3), 3);
    EXPECT_EQ(copEntry(9), 0);
    EXPECT_EQ(copEntry(-1), 0);
    EXPECT_EQ(blCanBusEntry(4), 4);
    EXPECT_EQ(blCanBusEntry(7), 0);
    EXPECT_EQ(copEntries().size(), 8);
    EXPECT_EQ(copEntries()[3], QStringLiteral("3 (S08 1024ms)"));
    EXPECT_EQ(blCanBusEntries().size(), 5);
}

TEST(ModuldatenRules, InfoLines)
{
    WERKSDATEN_STR r;
    r.Seriennummer = 123456;
    r.Geraetetypnummer = 3;
    r.Teilenummer = "4711-0815";
    r.HW_Version = "B1";
    r.Fertigungsauftrag = "FA123456";
    r.Pruefdatum = "01.02.26";
    r.Zeichnungsnummer = "1.2.3.4";
    // The lines are parted by CR and LF, and the last one has no line end.
    EXPECT_EQ(infoExtendedText(r), QStringLiteral("S/N: 123456 / 3 / 4711-0815 (B1)\r\nFA123456, 01.02.26\r\nZNR: 1.2.3.4"));
}

// A module without order or test date shows no line holding only the separator.
TEST(ModuldatenRules, InfoLinesWithoutOrderOrDate)
{
    struct Case { const char* order; const char* date; const char* text; };
    // The comma stands only between two filled values. With one of them empty the other stands
    // alone, and with both empty the whole middle line goes, so the drawing number moves up to the
    // second line.
    const Case cases[] = {
        {"FA123456", "", "S/N: 7 / 1 / T1 (A0)\r\nFA123456\r\nZNR: Z1"},
        {"", "01.02.26", "S/N: 7 / 1 / T1 (A0)\r\n01.02.26\r\nZNR: Z1"},
        {"", "", "S/N: 7 / 1 / T1 (A0)\r\nZNR: Z1"},
    };
    for (const Case& c : cases) {
        WERKSDATEN_STR r;
        r.Seriennummer = 7;
        r.Geraetetypnummer = 1;
        r.Teilenummer = "T1";
        r.HW_Version = "A0";
        r.Fertigungsauftrag = c.order;
        r.Pruefdatum = c.date;
        r.Zeichnungsnummer = "Z1";
        EXPECT_EQ(infoExtendedText(r), QString::fromLatin1(c.text)) << c.order << "|" << c.date;
    }
}

TEST(ModuldatenRules, StatusTexts)
{
    // The first argument is 1 for a read, 2 for a command and 0 for a write. An error adds 3 to
    // the number of the good text, as from 1369 to 1372.
    EXPECT_EQ(statusTextId(1, false), 1369);
    EXPECT_EQ(statusTextId(1, true), 1372);
    EXPECT_EQ(statusTextId(2, false), 1370);
    EXPECT_EQ(statusTextId(2, true), 1373);
    EXPECT_EQ(statusTextId(0, false), 1371);
    EXPECT_EQ(statusTextId(0, true), 1374);
}

struct NumberCase {
    const char* text;
    int32_t max;
    int16_t result;
    int32_t value;
    const char* message;
};

TEST(ModuldatenRules, NumberCheck)
{
    // The expected messages are English, so the language has to be set before the first check.
    kivtest::profiles::language(2);
    // Text that is no number is told apart from a number out of range: "-1" can be read as a
    // number and gets the range message, while "" does not. A failure gives result 6 and value 0.
    // Since "0" is valid input with the same value, only the result tells the two apart.
    const NumberCase cases[] = {{"7", 7, 0, 7, ""},
                                {"8", 7, 6, 0, "Port-Nr must be between 0-7."},
                                {"16", 15, 6, 0, "Port-Nr must be between 0-15."},
                                {"256", 255, 6, 0, "Port-Nr must be between 0-255."},
                                {"0", 255, 0, 0, ""},
                                {"abc", 7, 6, 0, "Port-Nr isn't a number"},
                                {"", 7, 6, 0, "Port-Nr isn't a number"},
                                {"-1", 7, 6, 0, "Port-Nr must be between 0-7."}};
    for (const auto& c : cases) {
        const NumberCheck r = checkTextboxNumber(QString::fromUtf8(c.text), QStringLiteral("Port-Nr"), c.max);
        EXPECT_EQ(r.result, c.result) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.text;
    }
}

TEST(ModuldatenRules, IdentifierDigitBoxes)
{
    struct C {
        const char* in;
        int index;
        bool ext;
        const char* out;
    };
    // Index 0 is the lowest hex digit. A standard identifier has 11 bits, so its digit 2 ends at 7
    // and "9" becomes "7"; an extended one has 29 bits, so its digit 7 ends at 1 and "3" becomes
    // "1". Small letters are raised, "x" is kept as "X" in box 0, and "G" falls back to "0".
    const C cases[] = {{"x", 0, true, "X"}, {"9", 2, false, "7"}, {"G", 1, true, "0"}, {"f", 1, false, "F"},
                       {"3", 7, true, "1"}, {"9", 2, true, "9"},  {"a", 6, true, "A"}};
    for (const auto& c : cases)
        EXPECT_EQ(canIdBoxText(QString::fromUtf8(c.in), c.index, c.ext), QString::fromUtf8(c.out)) << c.in << c.index;
}

TEST(ModuldatenRules, IdentifierBlockOfA7FXStandardId)
{
    const auto b = canIdBlock(0x7F0, 0, 0);
    // Bytes 1 to 4 hold the identifier with the high byte first. The last byte guards the block:
    // here 8 is 0xFF less the sum 7 + 0xF0.
    EXPECT_EQ((std::array<uint8_t, 6>{0, 0, 0, 7, 0xF0, 8}), b);
    const auto e = canIdBlock(0x1FFFFFF0, 2, 0);
    EXPECT_EQ(e[0], 1);
    EXPECT_EQ(e[1], 0x1F);
}

TEST(ModuldatenRules, NameStoredAtThirtyCharacters)
{
    // Short names are filled up with spaces and long ones cut, so a stored name has the full field
    // width.
    EXPECT_EQ(storedModuleName("abc"), QStringLiteral("abc").leftJustified(30, ' '));
    EXPECT_EQ(storedModuleName(QString(40, 'n')).size(), 30);
}

TEST(ModuldatenRules, BaudVersionCheckOnlyForFastRatesOnHcs08)
{
    // The first argument is the baud code and the second the family. Code 2 needs the check in
    // families 1 and 2 but not in 3, and code 3 does not need it even in family 1.
    EXPECT_TRUE(baudNeedsVersionCheck(2, 1));
    EXPECT_TRUE(baudNeedsVersionCheck(6, 2));
    EXPECT_FALSE(baudNeedsVersionCheck(3, 1));
    EXPECT_FALSE(baudNeedsVersionCheck(2, 3));
    EXPECT_TRUE(baudVersionMessage(19).endsWith(QStringLiteral("Aktuell haben Sie 19.")));
}

TEST(ModuldatenRules, ExpertCodeComparesTheHash)
{
    const QString stored = expertCodeHash("abcdefgh");
    EXPECT_EQ(stored.size(), 64);
    // The stored hash may be in either letter case, but the code itself must match in case. An
    // empty code against an empty setting is no match, so a setting that was never made does not
    // open anything.
    EXPECT_TRUE(expertCodeMatches("abcdefgh", stored));
    EXPECT_TRUE(expertCodeMatches("abcdefgh", stored.toUpper()));
    EXPECT_FALSE(expertCodeMatches("ABCDEFGH", stored));
    EXPECT_FALSE(expertCodeMatches("", QString()));
}

} // namespace
