// User-EEPROM init strings and the number parser: good strings give their blocks, bad ones
// a clear reason and no blocks.
#include "production/user_eeprom_init.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<USER_EEPROM_INIT_STR>;

// The blocks are compared for status 0 and the beginning of the reason for a refusal, so a case
// fills in whichever of the two applies.
struct InitCase {
    const char* text;
    int16_t status;
    Entries entries;
    const char* errStart;   // the reason's beginning when refused
};

class InitString : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitString, GivesItsBlocksOrItsReason)
{
    const InitCase& c = GetParam();
    // Starts with a block that no case expects. The function must empty the list itself, both on a
    // refusal and for strings such as 0 that are valid but give no block.
    Entries got{{1, {9}}};
    QString err;
    EXPECT_EQ(Check_EEPROM_Init_String(QString::fromUtf8(c.text), got, err), c.status) << err.toStdString();
    if (c.status == 0) {
        EXPECT_EQ(got, c.entries);
        EXPECT_TRUE(err.isEmpty());
    } else {
        EXPECT_TRUE(got.empty()) << "a refused string writes nothing";
        // Comparing the beginning is enough, so a case may leave out the longer hint at the end of
        // a message.
        EXPECT_TRUE(err.startsWith(QString::fromUtf8(c.errStart))) << err.toStdString();
    }
}

// The block expected for the bare number 100: that many zero bytes, starting at address 512.
const std::vector<uint8_t> kHundredZeros(100, 0);

// A bare number is a length: 1535 is the largest allowed, while 0 and negative numbers give no
// block. An address is checked together with its data, so 2047 can take one byte but not two.
// Bytes are stored highest first, and 0x12[3] is filled up in front to 00 00 12. A value of
// several bytes must stand alone; next to others it may have one byte only. Plain decimals need a
// length in brackets, and the value must fit it: 300[1] is refused, -1[2] gives FF FF.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitString,
    ::testing::Values(
        InitCase{"0x200=0x1234", 0, {{512, {0x12, 0x34}}}, ""},
        InitCase{"0x200=0x12 0x34", 0, {{512, {0x12, 0x34}}}, ""},
        InitCase{"10=5[2]", 0, {{10, {0x00, 0x05}}}, ""},
        InitCase{"10=5", 5, {}, "Wert 5 bei 10=5 ist ungültig (für Hex-Zahlen muss 0x davor oder h dahinter, "
                                "Längenangabe in eckigen Klammern dahinter)!"},
        InitCase{"10=0x5", 5, {}, "Wert 0x5 bei 10=0x5 ist ungültig"},
        InitCase{"10=0x05", 0, {{10, {0x05}}}, ""},
        InitCase{"100", 0, {{512, kHundredZeros}}, ""},
        InitCase{"1536", 5, {}, "Zahl ist nicht im erlaubten Bereich von 0-0x600: 1536"},
        InitCase{"1535", 0, {{512, std::vector<uint8_t>(1535, 0)}}, ""},
        InitCase{"2048=0x01", 5, {}, "Adresse in diesem Teil ist nicht im erlaubten Bereich von 0-0x800: 2048=0x01"},
        InitCase{"2047=0x01", 0, {{2047, {0x01}}}, ""},
        InitCase{"2047=0x0102", 5, {}, "Adresse in diesem Teil ist nicht im erlaubten Bereich von 0-0x800"},
        InitCase{"-1=0x01", 5, {}, "Adresse in diesem Teil ist nicht im erlaubten Bereich"},
        InitCase{"0", 0, {}, ""},
        InitCase{"-5", 0, {}, ""},
        InitCase{"", 0, {}, ""},
        InitCase{"  ", 0, {}, ""},
        InitCase{"abc", 5, {}, "Zahl ist nicht numerisch und alternativ ist auch kein Gleichheitszeichen drin: abc"},
        InitCase{"10=0x01,20", 5, {}, "Gleichheitszeichen im folgenden Teil nicht gefunden: 20"},
        InitCase{"zz=0x01", 5, {}, "Adresse vor Gleichheitszeichen ungültig: zz=0x01"},
        InitCase{"10=0x01 0x0203", 5, {}, "Wert 0x0203 bei 10=0x01 0x0203 darf nur ein Byte groß sein!"},
        InitCase{"10=", 5, {}, "Wert  bei 10= ist ungültig"},
        InitCase{"10=12h,0x20=0xAABBCCDD", 0, {{10, {0x12}}, {32, {0xAA, 0xBB, 0xCC, 0xDD}}}, ""},
        InitCase{"10=0x123", 0, {{10, {0x01, 0x23}}}, ""},
        InitCase{"10=0x12345", 5, {}, "Wert 0x12345 bei 10=0x12345 ist ungültig"},
        InitCase{"10=300[1]", 5, {}, "Wert 300[1] bei 10=300[1] ist ungültig"},
        InitCase{"10=-1[2]", 0, {{10, {0xFF, 0xFF}}}, ""},
        InitCase{"10=0x1234[1]", 5, {}, "Wert 0x1234[1] bei"},
        InitCase{"10=0x12[3]", 0, {{10, {0x00, 0x00, 0x12}}}, ""},
        InitCase{"10=0x12[5]", 5, {}, "Wert 0x12[5] bei"}));

// With wantLength 0 a plain number is enough; with -1 the text must also tell its number of bytes.
// So 5 passes with 0, is refused with -1, and passes there once it is written as 5[2].
struct ValueCase {
    const char* text;
    int16_t wantLength;
    int16_t status;
    int32_t value;
    int16_t bytes;
};

class EepromValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(EepromValue, ParsesAsTheStringsNeedIt)
{
    const ValueCase& c = GetParam();
    // Start values that no case expects, so a call that reports success without setting its
    // results is noticed.
    int32_t v = -77;
    int16_t n = -1;
    EXPECT_EQ(Parse_EEPROM_Value(QString::fromUtf8(c.text), v, c.wantLength, n), c.status);
    if (c.status == 0) {
        EXPECT_EQ(v, c.value);
        // The byte count matters only when a length was asked for; for plain numbers it is not
        // compared.
        if (c.wantLength)
            EXPECT_EQ(n, c.bytes);
    }
}

// Eight hex digits fill the whole 32 bits, so 0xFFFFFFFF comes out as -1, while nine digits are
// refused. Decimals must stay within the signed range: 2147483648 is one too many. The smallest
// value is written as a subtraction because C++ reads the minus sign separately and 2147483648
// does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, EepromValue,
    ::testing::Values(
        // digits / 2, halves to the even neighbour: 1 -> 0, 3 -> 2, 5 -> 2, 7 -> 4
        ValueCase{"0x1", -1, 5, 0, 0}, ValueCase{"0x12", -1, 0, 0x12, 1}, ValueCase{"0x123", -1, 0, 0x123, 2},
        ValueCase{"0x01234", -1, 0, 0x1234, 2}, ValueCase{"0x0123456", -1, 0, 0x123456, 4},
        ValueCase{"0xFFFFFFFF", -1, 0, -1, 4}, ValueCase{"0x123456789", -1, 5, 0, 0},
        ValueCase{"1Fh", -1, 0, 0x1F, 1}, ValueCase{"5", 0, 0, 5, 0}, ValueCase{"5", -1, 5, 0, 0},
        ValueCase{"5[2]", -1, 0, 5, 2}, ValueCase{"0x12[1]", -1, 0, 0x12, 1},
        ValueCase{"2147483647", 0, 0, 2147483647, 0}, ValueCase{"2147483648", 0, 5, 0, 0},
        ValueCase{"-2147483648", 0, 0, int32_t(-2147483647 - 1), 0}, ValueCase{"x", 0, 5, 0, 0},
        ValueCase{"0x", 0, 5, 0, 0}, ValueCase{"0xG1", 0, 5, 0, 0}, ValueCase{"[2]", -1, 5, 0, 0}));

// The blank stands only between bytes, so a single byte has none and an empty list gives an empty
// text. Small values keep their leading zero: 10 becomes 0A.
TEST(BytesToHexText, TwoDigitsABlankBetween)
{
    EXPECT_EQ(Bytes_To_Hex_Text({10, 27, 44}), "0A 1B 2C");
    EXPECT_EQ(Bytes_To_Hex_Text({}), "");
    EXPECT_EQ(Bytes_To_Hex_Text({0xFF}), "FF");
}

} // namespace
