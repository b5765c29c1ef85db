// The drawing-number window's rules without a window or a database.
#include "factorydb/znr/znr_update.h"
#include "shell/settings/settings_stores.h"

#include <gtest/gtest.h>

namespace znr = kiv::factorydb::znr;

namespace {

// Checks the rules for filtering, cleaning, listing and validating drawing-number rows on values
// built in memory. This helper makes the input rows and derives the VA number from the drawing
// number, so Z1 gets VA-Z1. Filtering and text cleaning run over tables of cases, the other rules
// in single tests with their steps in sequence. The expected texts and columns are compared
// literally, so a changed message or tab has to be changed here too.
ZNR_INFOR_STR row(const QString& znr, const QString& text = QStringLiteral("Modul"), const QString& remark = {})
{
    ZNR_INFOR_STR r;
    r.ZNR = znr;
    r.VA_Nr = QStringLiteral("VA-") + znr;
    r.Bezeichnung = text;
    r.Bemerkung = remark;
    return r;
}

// Input rows with the numbers expected to survive, already in their shortened form.
struct FilterCase {
    const char* name;
    std::vector<ZNR_INFOR_STR> rows;
    std::vector<QString> kept;  // ZNR of the kept rows in order
    // Compares the number of log lines, not their wording; 0 means the row was changed or dropped
    // silently.
    int logLines;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterPass : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterPass, KeepsAndShortens)
{
    // A copy, because the parameter is const and filterRows shortens numbers and sets marks in the
    // rows themselves.
    FilterCase c = GetParam();
    QStringList log;
    const int kept = znr::filterRows(c.rows, int(c.rows.size()), log);
    std::vector<QString> got;
    // Dropped rows stay in the vector. A kept row is recognised by Aktiv being -1, so the vector's
    // size says nothing about the result.
    for (const auto& r : c.rows)
        if (r.Aktiv == -1)
            got.push_back(r.ZNR);
    EXPECT_EQ(got, c.kept);
    EXPECT_EQ(kept, int(c.kept.size()));
    EXPECT_EQ(log.size(), c.logLines) << log.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterPass,
    ::testing::Values(
        FilterCase{"VariantsWithoutBase", {row("X-1"), row("X-2")}, {"X"}, 0},
        FilterCase{"VariantsWithBase", {row("X"), row("X-1"), row("X-2")}, {"X"}, 0},
        FilterCase{"FourDotsCut", {row("1.2.3.4.5")}, {"1.2.3.4"}, 1},
        FilterCase{"FourDotsCutButBaseExists", {row("1.2.3.4"), row("1.2.3.4.5")}, {"1.2.3.4"}, 1},
        FilterCase{"HyphenAndFourDotsCutAtHyphen", {row("1.2-3.4.5.6")}, {"1.2"}, 0},
        FilterCase{"TrailingEWithoutBase", {row("4711E")}, {"4711"}, 0},
        FilterCase{"TrailingEWithBase", {row("4711"), row("4711E")}, {"4711"}, 0},
        FilterCase{"BlockedLowerCaseSilent", {row("A1", "Platine gesperrt"), row("A2", "abgek. Modul")}, {}, 0},
        FilterCase{"TrailingDotAndReplacedBothLogged", {row("A1.", "gesperrt", "ersetzt durch B")}, {}, 2},
        FilterCase{"ReplacedAnyCase", {row("A1", "Modul", "ErSeTzT")}, {}, 1},
        FilterCase{"ThreeDotsKept", {row("1.2.3.4")}, {"1.2.3.4"}, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// A text before and after cleaning.
struct CleanCase {
    const char* name;
    QString in;
    QString out;
};
void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }
class CleanText : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanText, Cleans)
{
    // Words are separated by '|' and a leading blank belongs to the word, so " ACME" is cut from
    // "Steuerung ACME" but not from "ACMEsteuerung". It must be set before cleanWords() is called.
    gZnrCleanWords = QStringLiteral(" ACME| Partner GmbH");
    QString t = GetParam().in;
    znr::Clean_Text(t, znr::cleanWords());
    EXPECT_EQ(t.toStdString(), GetParam().out.toStdString());
    // There is no TearDown here, so the global is emptied by hand; the EXPECT above does not leave
    // the test early.
    gZnrCleanWords.clear();
}

// Leading digits go together with the one character after them: "123-Modul X" becomes "Modul X". A
// text of digits alone survives and is merely trimmed, so "  4711 " gives "4711".
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanText,
    ::testing::Values(CleanCase{"KeywordWithDot", "Steuerung Kompl.-Best.", "Steuerung"},
                      CleanCase{"KeywordAnyCase", "Steuerung KPLBEST", "Steuerung"},
                      CleanCase{"InstallationWordWithLeadingBlank", "Steuerung ACME", "Steuerung"},
                      CleanCase{"InstallationWordNeedsItsBlank", "ACMEsteuerung", "ACMEsteuerung"},
                      CleanCase{"LeadingDigitsAndOneCharacter", "123-Modul X", "Modul X"},
                      CleanCase{"OnlyDigitsTrimmed", "  4711 ", "4711"},
                      CleanCase{"SmdBest", "Platine SMD-Best", "Platine"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ZnrRules, ListLineColumns)
{
    ZNR_INFOR_STR r = row(QStringLiteral("12.345"), QStringLiteral("Modul"));
    r.TNR = QStringLiteral("9001");
    r.Vorhanden = -1;
    QString line;
    znr::Get_List_Line(r, line);
    // The text column is 42 characters wide: 5 for "Modul" and 37 blanks.
    const QString padded = QStringLiteral("Modul") + QString(37, u' ');
    // The 6-character number is followed by two tabs to reach the next column; the 17-character
    // one below needs just one. Vorhanden -1 gives the "x", 0 leaves that column empty.
    EXPECT_EQ(line, QStringLiteral("12.345\t\tVA-12.345\t9001\tx\t") + padded);
    r.Bezeichnung_TNR = QStringLiteral("Kompl");
    r.ZNR = QStringLiteral("12345678901234567");
    r.Vorhanden = 0;
    znr::Get_List_Line(r, line);
    EXPECT_EQ(line, QStringLiteral("12345678901234567\tVA-12.345\t9001\t\t") + padded + QStringLiteral("\t\tKompl"));
}

TEST(ZnrRules, RowChecksInOrder)
{
    // The same row is completed step by step. At first both the part number and its description
    // are missing, and the part number is reported first.
    ZNR_INFOR_STR r = row(QStringLiteral("Z1"), QStringLiteral("Modul"));
    ZNR_TNR_DEF_STR e;
    QString msg;
    EXPECT_EQ(znr::Check_ZNR_Rows(r, e, msg), 5);
    EXPECT_EQ(msg, QStringLiteral("Keine Teilenummer eingtragen bei Z1 Modul\r\nHaben Sie noch nicht die TNRs aus Infor gelesen?"));
    r.TNR = QStringLiteral("T1");
    EXPECT_EQ(znr::Check_ZNR_Rows(r, e, msg), 5);
    EXPECT_EQ(msg, QStringLiteral("Keine Beschreibung TNR eingtragen bei Z1 T1"));
    r.Bezeichnung_TNR = QStringLiteral("B");
    // A complete row returns 0 and its part description is handed over to the entry.
    EXPECT_EQ(znr::Check_ZNR_Rows(r, e, msg), 0);
    EXPECT_EQ(e.Description_TNR, QStringLiteral("B"));
    // With everything else filled, a missing drawing number is still refused; the message then
    // names the row by its part number.
    r.ZNR.clear();
    EXPECT_EQ(znr::Check_ZNR_Rows(r, e, msg), 5);
    EXPECT_EQ(msg, QStringLiteral("Keine Zeichnungsnummer eingtragen bei T1 Modul"));
}

TEST(ZnrRules, RebuildComparesWholeEntries)
{
    // 1234 is contained in 12345, so a plain substring search would take it for a duplicate and
    // lose it. Real duplicates such as C are dropped, and the order of first appearance stays.
    std::vector<ZNR_TNR_DEF_STR> t{{"A", "12345", "", ""}, {"B", "1234", "", ""}, {"C", "12345", "", ""}};
    EXPECT_EQ(znr::rebuildPartNumbers(t), QStringLiteral("12345,1234"));
    // An empty side adds no comma; otherwise the list would gain an empty part number.
    EXPECT_EQ(znr::appendPartNumbers(QString(), QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(znr::appendPartNumbers(QStringLiteral("1"), QString()), QStringLiteral("1"));
    EXPECT_EQ(znr::appendPartNumbers(QStringLiteral("1"), QStringLiteral("2,3")), QStringLiteral("1,2,3"));
}

TEST(ZnrRules, LikePrefixEscapesAndByteKeyOrders)
{
    // The typed percent sign is escaped and the one added at the end is the wildcard. In the next
    // check the backslash is doubled as well, so it cannot escape that wildcard.
    EXPECT_EQ(znr::likePrefix(QStringLiteral("12%")), QStringLiteral("12\\%%"));
    EXPECT_EQ(znr::likePrefix(QStringLiteral("1_3\\")), QStringLiteral("1\\_3\\\\%"));
    EXPECT_EQ(znr::likePrefix(QString()), QStringLiteral("%"));
    // The key strings the decimal codes together: A is 65, the hyphen 45 and 1 is 49.
    EXPECT_EQ(znr::byteCodeKey(QStringLiteral("A-1")), QStringLiteral("654549"));
    // hyphen < dot < digit < capital letter; a number before its longer numbers
    QStringList order{"12A", "12", "12.1", "121", "12-1"};
    // 12 has the key 4950, which begins the keys of its longer numbers, and a string sorts before
    // those it begins.
    std::sort(order.begin(), order.end(),
              [](const QString& a, const QString& b) { return znr::byteCodeKey(a) < znr::byteCodeKey(b); });
    EXPECT_EQ(order, (QStringList{"12", "12-1", "12.1", "121", "12A"}));
}

TEST(ZnrRules, BlinkFiveTimesRedThenNormal)
{
    znr::ZnrUpdate u;
    QString pattern;
    bool stop = false;
    int ticks = 0;
    // The limit of 50 ticks turns a blink that never stops into a failed test instead of an
    // endless loop.
    do {
        pattern += u.blinkTick(stop) ? u'R' : u'n';
        ++ticks;
    } while (!stop && ticks < 50);
    // Eleven ticks: normal and red in turn, five times red, with the stop on a last normal tick so
    // the field does not stay red. The counter is then back at 0, ready for another blink.
    EXPECT_EQ(pattern, QStringLiteral("nRnRnRnRnRn"));
    EXPECT_EQ(u.Blink_Count, 0);
}

} // namespace
