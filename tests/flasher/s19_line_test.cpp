// S-record lines: checksum and line check, case tables from the record rules.
#include "flasher/s19/s19_line.h"
#include "tests/common/s19_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace s19test;

// Checks the S-record checksum, the full line check with its optional repair, and the quick
// validity check. The line check is driven by a table whose rows give the line before and after,
// since the call may rewrite it, along with the result code and the text returned. The quick check
// is then measured against the full one on the same lines, so a change to the rules of either has
// to be made in both. Expected messages are German, so the language is set before they are
// compared.
TEST(S19Checksum, KnownGoodRecords)
{
    EXPECT_EQ(s19_Checksum("0600004844521"), "1B"); // odd last character ignored
    // The digits exclude the record type and the checksum. 06+48+44+52 is E4 in hexadecimal, and
    // its complement is 1B.
    EXPECT_EQ(s19_Checksum("060000484452"), "1B");
    EXPECT_EQ(s19_Checksum("1319000102030405060708090A0B0C0D0E0F"), "5B");
    EXPECT_EQ(s19_Checksum("030003"), "F9");
    EXPECT_EQ(s19_Checksum("030000"), "FC");
    // No bytes give the sum 0, whose complement is FF.
    EXPECT_EQ(s19_Checksum(""), "FF");
}

struct LineCase {
    const char* line;
    // An empty type accepts any known record type; otherwise another type is refused.
    const char* type;
    int repair;
    // 0 means valid, 6 refused and 7 repaired.
    int result;
    // A check returns the decoded text or the error message here, while a repair returns the
    // resulting line.
    const char* text;     // out text
    const char* repaired; // line afterwards
};
// GoogleTest picks this up by its name and prints the row readably when a case fails.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << "line \"" << c.line << "\" type \"" << c.type << "\" repair " << c.repair << " -> " << c.result;
}

class S19CheckLine : public ::testing::TestWithParam<LineCase> {
protected:
    void SetUp() override { useGerman(); }
};

TEST_P(S19CheckLine, Table)
{
    const LineCase& c = GetParam();
    QString line = QString::fromLatin1(c.line);
    QString out;
    EXPECT_EQ(s19_Check_Line(line, out, QString::fromLatin1(c.type), c.repair), c.result);
    // Unlike the record lines, the messages contain umlauts, so they are read as UTF-8 and not as
    // Latin-1.
    EXPECT_EQ(out, QString::fromUtf8(c.text));
    EXPECT_EQ(line, QString::fromLatin1(c.repaired));
}

// The length counts address, data and checksum bytes: 06 is two address bytes, HDR and the
// checksum. Decoding starts at the address and leaves out 00 bytes, so address 1900 shows up as a
// leading 19 character. Repair also completes a missing checksum: S0060000484452 has five bytes
// behind the length, and 1B is appended.
INSTANTIATE_TEST_SUITE_P(Cases, S19CheckLine, ::testing::Values(
    LineCase{"S00600004844521B", "S0", 0, 0, "HDR", "S00600004844521B"},
    LineCase{"S00600004844521B", "", 0, 0, "HDR", "S00600004844521B"},
    // lower-case checksum digits are the same value: read as valid, repaired to upper case
    LineCase{"S00600004844521b", "S0", 0, 0, "HDR", "S00600004844521b"},
    LineCase{"s00600004844521b", "", 0, 0, "HDR", "s00600004844521b"},
    LineCase{"S00600004844521c", "S0", 0, 6, "Checksumme stimmt nicht. Soll=1B, Ist=1c", "S00600004844521c"},
    LineCase{"S00600004844521b", "S0", 1, 7, "S00600004844521B", "S00600004844521B"},
    LineCase{"S00600004844521C", "S0", 1, 7, "S00600004844521B", "S00600004844521B"},
    LineCase{"S00600004844521B", "S0", 1, 0, "S00600004844521B", "S00600004844521B"},
    LineCase{"S0060000484452", "S0", 1, 7, "S00600004844521B", "S00600004844521B"},
    LineCase{"S0060000484452", "S0", 0, 6, "Länge stimmt nicht. Soll=6, Ist=5", "S0060000484452"},
    LineCase{"S1131900000102030405060708090A0B0C0D0E0F5B", "S0", 0, 6, "Record_Type S1 fehlt oder ist ungültig", "S1131900000102030405060708090A0B0C0D0E0F5B"},
    LineCase{"S1131900000102030405060708090A0B0C0D0E0F5B", "S1", 0, 0, "\x19\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", "S1131900000102030405060708090A0B0C0D0E0F5B"},
    LineCase{"S5030003F9", "", 0, 0, "\x03", "S5030003F9"},
    LineCase{"S9030000FC", "S9", 0, 0, "", "S9030000FC"},
    LineCase{"S0030", "S0", 0, 6, "Die s19-Länge ist zu kurz!", "S0030"},
    LineCase{"S003000", "S0", 0, 6, "s19-Zeile ungültig da ungerade Anzahl Zeichen.", "S003000"},
    LineCase{"SX030000FC", "", 0, 6, "Record_Type SX fehlt oder ist ungültig", "SX030000FC"},
    LineCase{"S0G30000FC", "S0", 0, 6, "Längenangabe ungülitg: &HG3", "S0G30000FC"},
    LineCase{"S00700004844521B", "S0", 0, 6, "Länge stimmt nicht. Soll=7, Ist=6", "S00700004844521B"},
    LineCase{"S006000048Z4521B", "S0", 0, 6, "Ein ASCII-Wert ist ungültig: &HZ4, i=3", "S006000048Z4521B"},
    LineCase{"S00600004844006D", "S0", 0, 0, "HD", "S00600004844006D"},
    LineCase{"s00600004844521B", "", 0, 0, "HDR", "s00600004844521B"},
    LineCase{"S0060000484452XY", "S0", 0, 6, "Checksumme stimmt nicht. Soll=1B, Ist=XY", "S0060000484452XY"}
), [](const auto& info) { return "Line" + std::to_string(info.index) + (info.param.repair ? "Repair" : "Check"); });

TEST(S19CheckLineText, Windows1252CharactersDecode)
{
    useGerman();
    // The euro sign exists in Windows-1252 but not in Latin-1, so decoding as Latin-1 would fail
    // here.
    QString line = s0Record(QStringLiteral("Größe €"));
    QString out;
    EXPECT_EQ(s19_Check_Line(line, out, "S0", 0), 0);
    EXPECT_EQ(out, QStringLiteral("Größe €"));
}

// The quick check of the readers and the merge says valid exactly where the line check of
// the line in upper case does (either case of hex digits counts by value); any other
// line is left to the line check.
TEST(S19QuickLineCheck, AgreesWithTheLineCheckInUpperCase)
{
    useGerman();
    const char* lines[] = {
        "S00600004844521B", "S00600004844521b", "s00600004844521B", "S1131900000102030405060708090A0B0C0D0E0F5B",
        "s1131900000102030405060708090a0b0c0d0e0f5b", "S1131900000102030405060708090A0B0C0D0E0F5C",
        "S5030003F9", "S9030000FC", "S9030000FD", "S0030", "S003000", "SX030000FC", "S0G30000FC", "S00700004844521B",
        "S006000048Z4521B", "S0060000484452XY", "S0060000484452", "S2080000000102030405", "S2080000000102030405FFFF",
        "X1030000FC", "S1030000fc", "S1 30000FC", "S103 000FC", "S10300G0FC", "S1030000F", "S103000 FC", "S1040000001B"};
    for (const char* raw : lines) {
        // Upper case is applied for the full check alone; the quick check gets the raw line and
        // has to cope with small letters itself.
        QString upper = QString::fromLatin1(raw).toUpper(), text;
        const bool valid = s19_Check_Line(upper, text, QString(), 0) == 0;
        EXPECT_EQ(kiv::s19::recordLineValid(QString::fromLatin1(raw)), valid) << raw;
        EXPECT_EQ(kiv::s19::recordLineValid(raw, qsizetype(std::strlen(raw))), valid) << raw;
    }
    // other than ASCII: never valid for the quick check, whatever the line check says
    const QString sharpS = QStringLiteral("\u00DF1030000FC");
    EXPECT_FALSE(kiv::s19::recordLineValid(sharpS));
    // The literal is split because a hex escape swallows all hex digits that follow it. One byte
    // and nine digits make the length of 10.
    EXPECT_FALSE(kiv::s19::recordLineValid("\xDF" "1030000FC", 10));
}
