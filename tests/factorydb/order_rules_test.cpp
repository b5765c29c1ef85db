// Rules of the order look-up without a store: minute boundaries, the plate text, the ERP
// password in the connection string.
#include "codegen/shared_conversions.h"
#include "factorydb/orders/order_lookup.h"

#include <gtest/gtest.h>

namespace ord = kiv::factorydb::orders;

namespace {

// The boundaries are the minute marks passed on the way from one time to the other, not the
// elapsed time divided by 60 seconds.
struct BoundaryCase {
    const char* from;
    const char* to;
    int64_t boundaries;
};
// GoogleTest finds PrintTo by its signature and uses it to show the parameter; without it a
// failing case would be printed as raw bytes.
void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.from << " -> " << c.to; }

class MinuteBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(MinuteBoundaries, CountWholeMinutes)
{
    const auto t = [](const char* s) { return QDateTime::fromString(QString::fromLatin1(s), "yyyy-MM-dd HH:mm:ss"); };
    EXPECT_EQ(ord::minuteBoundaries(t(GetParam().from), t(GetParam().to)), GetParam().boundaries);
}

// From 12:00:59 to 12:04:58 less than four minutes pass, yet the marks 12:01, 12:02, 12:03 and
// 12:04 are crossed, so the count is 4. From 12:00:00 to 12:00:59 no mark is crossed, and a start
// after the end counts negative.
INSTANTIATE_TEST_SUITE_P(
    Table, MinuteBoundaries,
    ::testing::Values(BoundaryCase{"2026-03-09 12:00:59", "2026-03-09 12:04:58", 4},
                      BoundaryCase{"2026-03-09 12:00:59", "2026-03-09 12:05:00", 5},
                      BoundaryCase{"2026-03-09 12:00:00", "2026-03-09 12:00:59", 0},
                      BoundaryCase{"2026-03-09 23:59:59", "2026-03-10 00:00:00", 1},
                      BoundaryCase{"2026-03-09 12:10:00", "2026-03-09 12:00:00", -10}));

struct PlateCase {
    const char* text;
    const char* normalised;
    int16_t result;
    const char* message;  // "" when none
};
void PrintTo(const PlateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class PlateText : public ::testing::TestWithParam<PlateCase> {};

TEST_P(PlateText, CheckedAndNormalised)
{
    QString text = QString::fromUtf8(GetParam().text);
    // A leftover message is passed in on purpose: a good text must clear it, not merely leave it
    // alone.
    QString message = QStringLiteral("old");
    EXPECT_EQ(Check_Klischee_Text(text, message), GetParam().result);
    EXPECT_EQ(text, QString::fromUtf8(GetParam().normalised));
    const QString expected = QString::fromUtf8(GetParam().message);
    EXPECT_EQ(message, expected.isEmpty() ? QString() : expected + "\r\n Originaltext = " + QString::fromUtf8(GetParam().text));
}

// A good text is cut down to the six characters before the hyphen and the revision after it, so "
// ab 123456-A" becomes "123456-A" with result 0. A bad text is emptied with result 5, and its
// message quotes what was checked.
INSTANTIATE_TEST_SUITE_P(
    Table, PlateText,
    ::testing::Values(PlateCase{"  ab 123456-A", "123456-A", 0, ""}, PlateCase{"123456-A", "123456-A", 0, ""},
                      PlateCase{"x123456-AB ", "123456-AB", 0, ""},
                      PlateCase{"123456AB", "", 5, "Bindestrich im Klischeetext nicht gefunden: 123456AB"},
                      PlateCase{"1234567-", "", 5, "Revisionsangabe am Ende des Klischeetexts fehlt: 1234567-"},
                      PlateCase{"abcdefgh", "", 5,
                                "Länge des Klischeetextes bcdefgh ist 7). Es muss aber mindestens 8 Zeichen lang sein."},
                      PlateCase{"12345", "", 5,
                                "Länge des Klischeetextes 12345 ist 5). Es muss aber mindestens 8 Zeichen lang sein."},
                      PlateCase{"", "", 5, "Länge des Klischeetextes  ist 0). Es muss aber mindestens 8 Zeichen lang sein."}));

TEST(ErpSpec, PasswordIsAddedForTheConnectionOnly)
{
    const auto s = ord::erpSpec("odbc:Driver={X};Server=h;Uid=read", "tulem");
    // The setting does not end in a semicolon, so one is added ahead of the password part. The
    // display text is checked separately because it must not carry the password.
    EXPECT_EQ(s.target, "Driver={X};Server=h;Uid=read;PWD=tulem;");
    EXPECT_FALSE(s.displayText().contains("tulem"));
    // A password with a semicolon or a closing brace is put in braces and its own closing brace is
    // doubled; the three braces at the end are that pair plus the delimiter.
    EXPECT_EQ(ord::erpSpec("odbc:Driver={X};Uid=read;", "a;b}").target, "Driver={X};Uid=read;PWD={a;b}}};");
    // A password already in the setting wins, whatever the case of its key, and an empty password
    // adds no part at all.
    EXPECT_EQ(ord::erpSpec("odbc:Driver={X};Uid=read;Pwd=own;", "tulem").target, "Driver={X};Uid=read;Pwd=own;");
    EXPECT_EQ(ord::erpSpec("odbc:Driver={X};", "").target, "Driver={X};");
}

} // namespace
