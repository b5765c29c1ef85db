// The EEPROM values window's pure rules: number input, values and bytes, lines, limits,
// dumps, the "Write all" sources and the paste parser.
#include "windows/service/eeprom/eeprom_rules.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace kiv::eeprom;

namespace {

// One row of the input table. `value` counts when the result is 0 and `errorId` when it is 6, so
// the other one is filled with 0.
struct InputCase {
    const char* text;
    int size;
    int isSigned;
    int result;
    int64_t value;        // when result 0
    int errorId;          // text the error starts with when result 6
};
// GoogleTest finds this overload through the namespace of the argument type and prints it for a
// failing row, instead of the raw bytes of the struct.
void PrintTo(const InputCase& c, std::ostream* os) { *os << '"' << c.text << "\" size " << c.size << " signed " << c.isSigned; }

class CheckTextboxes : public ::testing::TestWithParam<InputCase> {
protected:
    void SetUp() override { kivtest::profiles::language(2); }
};

TEST_P(CheckTextboxes, ReadsOrRefuses)
{
    const InputCase& c = GetParam();
    // 77 is a marker that refused input must leave untouched, so callers can rely on their old
    // value after an error.
    int32_t v = 77;
    QString err;
    const int16_t r = Check_Textboxes(QString::fromUtf8(c.text), v, int16_t(c.size), int16_t(c.isSigned), err);
    // Has to be an ASSERT: the branch below picks its checks by r, and with a wrong result they
    // would test the wrong thing.
    ASSERT_EQ(r, c.result) << err.toStdString();
    if (r == 0) {
        EXPECT_EQ(v, int32_t(c.value));
    } else {
        EXPECT_EQ(v, 77);
        EXPECT_TRUE(err.startsWith(LNG_Get_Text(c.errorId))) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.text)));
    }
}

// Four-byte input keeps its bit pattern in an int32: 0xFFFFFFFF becomes -1 and 2147483648 becomes
// INT32_MIN. Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Hex is not read
// as two's complement: 0x80 is 128 and too large for a signed byte. Nine hex digits are refused as
// no number (980), while the decimal 4294967296 is a number out of range (978).
INSTANTIATE_TEST_SUITE_P(
    Table, CheckTextboxes,
    ::testing::Values(InputCase{"0x200", 4, 0, 0, 512, 0}, InputCase{"200h", 4, 0, 0, 512, 0},
                      InputCase{"1FFh", 4, 0, 0, 511, 0}, InputCase{"0X1ff", 4, 0, 0, 511, 0},
                      InputCase{"511", 4, 0, 0, 511, 0}, InputCase{"0xFFFFFFFF", 4, 0, 0, -1, 0},
                      InputCase{"FFH", 1, 0, 0, 255, 0}, InputCase{"0x", 4, 0, 6, 0, 980},
                      InputCase{"0xZZ", 4, 0, 6, 0, 980}, InputCase{"0xG1", 4, 0, 6, 0, 980},
                      InputCase{"H", 4, 0, 6, 0, 980}, InputCase{"0x123456789", 4, 0, 6, 0, 980},
                      InputCase{"abc", 1, 0, 6, 0, 980}, InputCase{"", 1, 0, 6, 0, 980},
                      InputCase{"2147483648", 4, 0, 0, INT32_MIN, 0}, InputCase{"4294967296", 4, 0, 6, 0, 978},
                      InputCase{"256", 1, 0, 6, 0, 978}, InputCase{"255", 1, 0, 0, 255, 0},
                      InputCase{"-1", 1, 1, 0, -1, 0}, InputCase{"128", 1, 1, 6, 0, 978},
                      InputCase{"-129", 1, 1, 6, 0, 978}, InputCase{"-1", 1, 0, 6, 0, 978},
                      InputCase{"0x80", 1, 1, 6, 0, 978}, InputCase{"2.5", 2, 0, 0, 2, 0},
                      InputCase{"3.5", 2, 0, 0, 4, 0}, InputCase{"65535", 2, 0, 0, 65535, 0}));

TEST(EepromRules, RangeMessageNamesTheRange)
{
    kivtest::profiles::language(2);
    int32_t v = 0;
    QString err;
    ASSERT_EQ(Check_Textboxes(QStringLiteral("300"), v, 1, 0, err), 6);
    // The message is put together from text 978, the input as typed, text 979 and the range. One
    // unsigned byte gives 0 - 255.
    EXPECT_EQ(err, LNG_Get_Text(978) + "300" + LNG_Get_Text(979) + "0 - 255");
}

// One row of bytes in memory order with the decimal and hex text expected for them. The number of
// bytes is also the element size.
struct ShowCase {
    std::vector<uint8_t> bytes;
    bool little;
    int isSigned;
    const char* shown;
    const char* hex;
};
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.shown << " " << c.hex; }
class ValueDisplay : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ValueDisplay, CombinesAndShows)
{
    const ShowCase& c = GetParam();
    const int size = int(c.bytes.size());
    // Reading takes no sign flag. The sign comes in when the value is formatted, so {0xC8} shows
    // as 200 or as 200 - 256 = -56.
    const int32_t v = elementValue(c.bytes.data(), size, c.little);
    EXPECT_EQ(EEPROM_Format_Value(v, int16_t(size), int16_t(c.isSigned)), QString::fromLatin1(c.shown));
    // Two digits per byte cut the 32-bit value down to the element, so a two-byte -2 shows as FFFE
    // and not as FFFFFFFE.
    EXPECT_EQ(hexOf(v, 2 * size), QString::fromLatin1(c.hex));
    std::vector<uint8_t> back(static_cast<size_t>(size));
    // The way back must reproduce the input bytes, which ties the byte order of writing to that of
    // reading.
    elementBytes(v, size, c.little, back.data());
    EXPECT_EQ(back, c.bytes);
}

// The same two bytes 0x12 0x34 are 0x12 * 256 + 0x34 = 4660 in big order and 0x34 * 256 + 0x12 =
// 13330 in little order. In the last row the little order gives 0x80000001, which is -2147483648 +
// 1 when signed.
INSTANTIATE_TEST_SUITE_P(Table, ValueDisplay,
                         ::testing::Values(ShowCase{{0xFF, 0xFF, 0xFF, 0xFF}, false, 0, "4294967295", "FFFFFFFF"},
                                           ShowCase{{0xFF, 0xFF, 0xFF, 0xFF}, false, 1, "-1", "FFFFFFFF"},
                                           ShowCase{{0xC8}, false, 1, "-56", "C8"},
                                           ShowCase{{0xC8}, false, 0, "200", "C8"},
                                           ShowCase{{0x12, 0x34}, false, 0, "4660", "1234"},
                                           ShowCase{{0x12, 0x34}, true, 0, "13330", "3412"},
                                           ShowCase{{0xFF, 0xFE}, false, 1, "-2", "FFFE"},
                                           ShowCase{{0x01, 0x00, 0x00, 0x80}, true, 1, "-2147483647", "80000001"}));

TEST(EepromRules, ListingLines)
{
    // The language matters to the layout too: text 1 has no blank before the colon, language 2 has
    // one. Index and address are padded to three digits, and the hex part has two digits per byte
    // of the element.
    kivtest::profiles::language(1);
    EXPECT_EQ(normalListingLine(0, 512, "255", 255, 1), QStringLiteral("000: Addr 512 => 255\t(0xFF)\r\n"));
    kivtest::profiles::language(2);
    EXPECT_EQ(normalListingLine(12, 7, "1", 1, 2), QStringLiteral("012 : Addr 007 => 1\t(0x0001)\r\n"));
    // User lines pad the index to two digits and leave the hex part unpadded, so 5 stays 0x5.
    EXPECT_EQ(userListingLine(3, "4660", 0x1234), QStringLiteral("03: 4660\t(0x1234)\r\n"));
    EXPECT_EQ(userListingLine(3, "5", 5), QStringLiteral("03: 5\t(0x5)\r\n"));
    // The report counts from one, so index 0 prints as 001, and a negative value shows its full 32
    // bits.
    EXPECT_EQ(reportLine(0, 512, "-1", -1), QStringLiteral("001: Addr 512: -1 (0xFFFFFFFF)\r\n"));
    EXPECT_EQ(singleReadLine(5, "18", 18, 2), QStringLiteral("Addr 005 => 18\t(0x0012)\r\n"));
}

TEST(EepromRules, LimitMessageReadsAsTheExample)
{
    kivtest::profiles::language(2);
    EXPECT_EQ(eepromLimit(2), 2048);
    EXPECT_EQ(eepromLimit(3), 3072);
    // 2048 - 512 leaves 1536 bytes, and 512 + 2000 = 2512 is the address behind the last byte.
    EXPECT_EQ(readLimitMessage(512, 2512, 2048, 1, 2000),
              QStringLiteral("At maximum you could read 2048b. Limit the length to 1536 (=1536b).\r\n"
                             "0x200(512) + 2000b = 2512\r\n"
                             "Therfore the end address is 2512 higher than the allowed address 2048."));
    // The limit is given in elements first: 1536 bytes at two bytes each are 768.
    EXPECT_EQ(writeLimitMessage(512, 2048, 2),
              QStringLiteral("At maximum you could write 2048b. Limit the length to 768 (=1536b)"));
}

TEST(EepromRules, DumpNamesAndText)
{
    // The flag adds .txt to a name without an extension; d.bin already has one and stays as it is.
    EXPECT_EQ(dumpFileName("dump", true), "dump.txt");
    EXPECT_EQ(dumpFileName("dump", false), "dump");
    EXPECT_EQ(dumpFileName("d.bin", true), "d.bin");
    EXPECT_EQ(dumpFilePath("dump", "/data"), "/data/dump");
    // An absolute path wins over the dump folder.
    EXPECT_EQ(dumpFilePath("/tmp/x", "/data"), "/tmp/x");
    EXPECT_EQ(textDump(0x200, {0x01, 0xFF, 0x3C}), QByteArray("0200 01 FF 3C\r\n"));
    std::vector<uint8_t> forty(40, 0xAB);
    // 40 bytes make a row of 32 and a row of 8, the second starting at 0x200 + 32 = 0x220. A row
    // is four address digits plus three characters per byte. Splitting at the line feed leaves the
    // carriage return, the extra 1 in the sizes, and an empty piece behind the last row.
    const QByteArray t = textDump(0x200, forty);
    const QList<QByteArray> lines = t.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("0200 AB"));
    EXPECT_EQ(lines[0].size(), 4 + 32 * 3 + 1);
    EXPECT_TRUE(lines[1].startsWith("0220 AB"));
    EXPECT_EQ(lines[1].size(), 4 + 8 * 3 + 1);
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST(EepromRules, WriteSourcesAndRandomLimit)
{
    kivtest::profiles::language(2);
    EXPECT_EQ(writeSource("rnd100"), WriteSource::Random);
    // "rnd" counts anywhere in the text and in either case, while "box" has to be the whole text:
    // "boxes" is taken as a fixed value.
    EXPECT_EQ(writeSource("xRNDx"), WriteSource::Random);
    EXPECT_EQ(writeSource("box"), WriteSource::Box);
    EXPECT_EQ(writeSource("boxes"), WriteSource::Fixed);
    double n = 0;
    QString err;
    ASSERT_TRUE(randomLimit("rnd100", 1, false, n, err));
    EXPECT_EQ(n, 100);
    // Without a number behind RND the limit falls back to the largest two-byte value.
    ASSERT_TRUE(randomLimit("RND", 2, true, n, err));
    EXPECT_EQ(n, 65535);
    ASSERT_TRUE(randomLimit("RND-50", 1, true, n, err));
    EXPECT_EQ(n, -50);
    EXPECT_FALSE(randomLimit("RND300", 1, false, n, err));
    EXPECT_EQ(err, "You entered RND300. The allowed range is 0 - 255.");
    // Values above the int32 range wrap: 4294967295 - 4294967296 = -1. The fraction of -2.5 is
    // dropped.
    EXPECT_EQ(keptValue(4294967295.0), -1);
    EXPECT_EQ(keptValue(-2.5), -2);
}

TEST(EepromRules, BoxValues)
{
    kivtest::profiles::language(2);
    std::vector<int32_t> v;
    QString err;
    // Decimal, 0x and trailing h may be mixed, and the blank lines at the end add no value.
    ASSERT_TRUE(boxValues("10\r\n0x20\r\n30h\r\n\r\n", valueRange(1, false), v, err)) << err.toStdString();
    EXPECT_EQ(v, (std::vector<int32_t>{10, 32, 48}));
    // From a listing line the value behind the arrow is taken, not the index, address or hex part.
    // The list still holds 10, 32 and 48 at this point, so the exact match shows that it is
    // replaced and not extended.
    ASSERT_TRUE(boxValues("000: Addr 512 => -5\t(0xFB)\r\n001: Addr 513 => 7\t(0x07)\r\n", valueRange(1, true), v, err));
    EXPECT_EQ(v, (std::vector<int32_t>{-5, 7}));
    EXPECT_FALSE(boxValues("12\r\nzz\r\n", valueRange(1, false), v, err));
    EXPECT_EQ(err, "The value zz is not a number!");
    EXPECT_FALSE(boxValues("300", valueRange(1, false), v, err));
    EXPECT_EQ(err, "The value 300 is not in allowed range 0 - 255");
    // Empty input is a success with no values, so the caller has to check for an empty list
    // itself.
    ASSERT_TRUE(boxValues("\r\n", valueRange(1, false), v, err));
    EXPECT_TRUE(v.empty());
}

struct PasteCase {
    const char* name;
    const char* text;
    int startType;
    int startMode;
    int result;
    int type;          // after
    int mode;
    const char* address;
    const char* length;
    const char* value;
    bool isSigned;
    QString message;   // exact, or empty
};
void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }
class PasteParser : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteParser, SetsOrRefuses)
{
    kivtest::profiles::language(2);
    const PasteCase& c = GetParam();
    // The starting settings for the cases: signed on, address 0, length 50, value 0. The parser
    // changes them in place, and the fields are compared after a refusal as well.
    PasteSettings s{c.startMode, c.startType, true, "0", "50", "0"};
    const PasteResult r = Auto_Settings_Paste(QString::fromUtf8(c.text), s);
    EXPECT_EQ(r.result, c.result) << r.message.toStdString();
    EXPECT_EQ(s.typeIndex, c.type);
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.address, QString::fromUtf8(c.address));
    EXPECT_EQ(s.length, QString::fromUtf8(c.length));
    EXPECT_EQ(s.value, QString::fromUtf8(c.value));
    EXPECT_EQ(s.signedBox, c.isSigned);
    EXPECT_EQ(r.message, c.message);
}

// Follows the message about the index at the left of a line; the message about uneven address
// steps comes without it.
const QString kNote = QStringLiteral("\r\n\r\nNote: The mode 'EEPROM-User' isn't supported, use 'Normal' mode.");
const QString kInvalid = QStringLiteral("The inserted text is invalid. Copy and paste the text 1:1 so that no error occurs!");

// The largest number sets the type, so 65536 in either position gives type 2. A listing also sets
// the address, and returns user mode to normal. A trailing line end after a plain number counts as
// an empty line with index 1. In step_changes the addresses go from 512 to 513 and then to 515, a
// step of 2 after 1. A refusal does not restore everything: index_jump and step_changes leave
// address 0x200 and value box behind, with the old length of 50.
INSTANTIATE_TEST_SUITE_P(
    Table, PasteParser,
    ::testing::Values(
        PasteCase{"list_widens", "1\r\n300\r\n65536", 0, 0, 0, 2, 0, "0", "3", "box", false, {}},
        PasteCase{"list_keeps_uint32", "65536\r\n300", 0, 0, 0, 2, 0, "0", "2", "box", false, {}},
        PasteCase{"list_uint16", "1\r\n300", 0, 0, 0, 1, 0, "0", "2", "box", false, {}},
        PasteCase{"number_then_empty", "1\r\n", 0, 0, 6, 0, 0, "0", "50", "box", true,
                  "Line 1  doesn't contain a valid number. Please correct it!"},
        PasteCase{"uint32_listing_in_user_mode",
                  "000: Addr 512 => 1\t(0x00000001)\r\n001: Addr 516 => 2\t(0x00000002)\r\n"
                  "002: Addr 520 => 3\t(0x00000003)\r\n",
                  1, 1, 0, 2, 0, "0x200", "3", "box", false, {}},
        PasteCase{"signed_listing", "000: Addr 512 => -1\t(0xFF)\r\n001: Addr 513 => 2\t(0x02)", 0, 0, 0, 0, 0,
                  "0x200", "2", "box", true, {}},
        PasteCase{"user_listing", "00: 5\t(0x5)\r\n01: 6\t(0x6)", 1, 1, 6, 1, 1, "0", "50", "0", true,
                  "The line 00: 5\t(0x5) is invalid (number to the left must be +1 incrementing). Please correct it!" +
                      kNote},
        PasteCase{"index_jump",
                  "000: Addr 512 => 1\t(0x01)\r\n001: Addr 513 => 1\t(0x01)\r\n003: Addr 514 => 1\t(0x01)", 0, 0, 6,
                  0, 0, "0x200", "50", "box", true,
                  "The line 003: Addr 514 => 1\t(0x01) is invalid (number to the left must be +1 incrementing). "
                  "Please correct it!" + kNote},
        PasteCase{"step_changes",
                  "000: Addr 512 => 1\t(0x01)\r\n001: Addr 513 => 1\t(0x01)\r\n002: Addr 515 => 1\t(0x01)", 0, 0, 6,
                  0, 0, "0x200", "50", "box", true,
                  "The memory addresses may all be incrementing. At index 2 of 513 to 515 the difference is not the "
                  "same as in beginning. Please correct!"},
        PasteCase{"one_line", "000: Addr 512 => 1\t(0x01)", 0, 0, 6, 0, 0, "0", "50", "0", false, kInvalid},
        PasteCase{"empty", "", 0, 0, 6, 0, 0, "0", "50", "0", true, kInvalid}),
    [](const ::testing::TestParamInfo<PasteCase>& i) { return std::string(i.param.name); });

} // namespace
