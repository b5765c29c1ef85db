// Field helpers, number conversions and the password swap.
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/dbaccess/db_open.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Runs tables of inputs through the field helpers and number conversions, and fixed inputs through
// the rounding and the password choice, comparing the results with literals. A FieldCase sends one
// QVariant through four helpers, so one row shows how its trimmed, plain, numeric and written
// forms differ. A NumberCase does the same for the strict and the lenient parse of one text. No
// database is opened and the tests share no state.
struct FieldCase {
    const char* name;
    QVariant value;
    const char* trim;
    const char* text;
    const char* number;
    const char* write;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FieldCase.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldHelpers : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldHelpers, ReadAndWriteForms)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(DB_Field_Trim(c.value), QString::fromUtf8(c.trim));
    EXPECT_EQ(DB_Field_Text(c.value), QString::fromUtf8(c.text));
    // Only a value that reads as empty becomes "0"; the word "ab c" passes through with its
    // blanks, so the result need not be a number.
    EXPECT_EQ(DB_Field_Number(c.value), QString::fromUtf8(c.number));
    // What reads as empty is written as one blank, not as an empty text.
    EXPECT_EQ(DB_Field_Write_Text(c.value), QString::fromUtf8(c.write));
}

// A first character of 0x10, 0x80 or NUL makes the whole value read as empty, whatever follows it.
// Trimming takes blanks but leaves a tab.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldHelpers,
    ::testing::Values(FieldCase{"null", QVariant(), "", "", "0", " "},
                      FieldCase{"empty", QVariant(QString()), "", "", "0", " "},
                      FieldCase{"first_0x10", QVariant(QString(QChar(0x10)) + "abc"), "", "", "0", " "},
                      FieldCase{"first_0x80", QVariant(QString(QChar(0x80)) + "x"), "", "", "0", " "},
                      FieldCase{"first_nul", QVariant(QString(QChar(0)) + "x"), "", "", "0", " "},
                      FieldCase{"blanks", QVariant(QStringLiteral("  ab c  ")), "ab c", "  ab c  ", "  ab c  ", "  ab c  "},
                      FieldCase{"tab_kept", QVariant(QStringLiteral("\tx ")), "\tx", "\tx ", "\tx ", "\tx "},
                      FieldCase{"integer", QVariant(qlonglong(42)), "42", "42", "42", "42"},
                      FieldCase{"real", QVariant(1.5), "1.5", "1.5", "1.5", "1.5"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* text;
    bool strictOk;
    double strict;
    double leading;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, StrictAndLeading)
{
    const NumberCase& c = GetParam();
    const auto s = kiv::db::strictNumber(QString::fromUtf8(c.text));
    // Stops here on a mismatch, so the dereference below does not meet an empty optional.
    ASSERT_EQ(s.has_value(), c.strictOk);
    if (c.strictOk) {
        EXPECT_DOUBLE_EQ(*s, c.strict);
    }
    // The lenient parse gives 0 where no number starts. It skips blanks, so "1 2" is 12, and ends
    // at a comma, so "1,5" is 1 where the strict parse gives 1.5.
    EXPECT_DOUBLE_EQ(kiv::db::leadingNumber(QString::fromUtf8(c.text)), c.leading);
}

INSTANTIATE_TEST_SUITE_P(Texts, Numbers,
                         ::testing::Values(NumberCase{"12", true, 12, 12}, NumberCase{" 12 ", true, 12, 12},
                                           NumberCase{"", false, 0, 0}, NumberCase{"abc", false, 0, 0},
                                           NumberCase{"12a", false, 0, 12}, NumberCase{"1,5", true, 1.5, 1},
                                           NumberCase{"1.5", true, 1.5, 1.5}, NumberCase{"-3", true, -3, -3},
                                           NumberCase{"1 2", false, 0, 12}, NumberCase{".", false, 0, 0}));

TEST(Numbers, HalvesRoundToEven)
{
    EXPECT_EQ(*kiv::db::roundToInt16(2.5), 2);
    EXPECT_EQ(*kiv::db::roundToInt16(3.5), 4);
    EXPECT_EQ(*kiv::db::roundToInt16(-2.5), -2);
    EXPECT_EQ(*kiv::db::roundToInt32(1e6 + 0.5), 1000000);
    // Rounds to 32768, one above the int16 range, so there is no value.
    EXPECT_FALSE(kiv::db::roundToInt16(32767.6).has_value());
    EXPECT_FALSE(kiv::db::strictInt16(QStringLiteral("12a")).has_value());
    // The comma counts as a decimal point: 12.5 is a half and goes to the even 12.
    EXPECT_EQ(*kiv::db::strictInt16(QStringLiteral("12,5")), 12);
}

TEST(Passwords, SecondIsSwappedWhenBothAreTheSame)
{
    const QString p1 = QStringLiteral("abc123"), p2 = QStringLiteral("xyz98765");
    EXPECT_EQ(kiv::db::secondPasswordFor(p1, p1, p1, p2), p2);
    EXPECT_EQ(kiv::db::secondPasswordFor(p2, p2, p1, p2), p1);
    // A shared password that matches neither candidate gets the fourth argument.
    EXPECT_EQ(kiv::db::secondPasswordFor(QStringLiteral("other"), QStringLiteral("other"), p1, p2), p2);
    EXPECT_EQ(kiv::db::secondPasswordFor(p1, p2, p1, p2), p2);
}

} // namespace
