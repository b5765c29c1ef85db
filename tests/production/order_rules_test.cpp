// The pure rules of the order intake, the article filter and the status display.
#include "production/orders/article_display.h"
#include "production/orders/article_lists.h"
#include "production/orders/order_number.h"
#include "production/orders/status_display.h"
#include "tests/production/order_fakes.h"

#include <QLocale>
#include <ostream>

namespace {

using namespace kiv::production;

// Feeds the order, filter and display functions plain values and compares what they return, so no
// window or store is opened here. Two tables drive the parameterised tests: each CheckCase row
// goes through normalising and then checking an order number, each FilterCase row through one call
// of articleListed. The remaining tests call one function several times in a row, because lists
// and counters carry state from call to call. A new rule for order numbers or for the filter is
// covered by adding a row to its table.
struct CheckCase {
    const char* name;
    const char* order;
    int16_t faMode;
    int16_t level;
    int16_t expected;
    const char* message;     // start of the message ("" = none)
    // Also fixes how often selectMode may be called: once if it differs from faMode, otherwise not
    // at all.
    int16_t modeAfter;
};
// GoogleTest finds this overload by argument lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class OrderCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(OrderCheck, GivesTheStatusTheMessageAndTheMode)
{
    const CheckCase& c = GetParam();
    OrderCheckEnv env;
    env.faMode = c.faMode;
    env.level = c.level;
    // A fixed day keeps the year rows valid: with 2026 as the current year, 25 and 26 pass at
    // level 1, while 24 and 27 are refused.
    env.today = QDate(2026, 3, 9);
    std::vector<int16_t> switches;
    // The callback only records the request and agrees to it; it leaves env alone, so the new
    // env.faMode checked below has to be set by Check_Auftragsnummer itself.
    env.selectMode = [&](int16_t m) {
        switches.push_back(m);
        return m;
    };
    QString message;
    // Normalising comes first because the check expects a prefix: "261234" reaches it as VA261234
    // in mode 0 and as FA261234 in mode 1.
    const QString normal = Normalize_Auftragsnummer(QString::fromUtf8(c.order), c.faMode);
    EXPECT_EQ(Check_Auftragsnummer(normal, message, env), c.expected);
    if (c.expected == 0)
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    else
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << message.toStdString();
    EXPECT_EQ(env.faMode, c.modeAfter);
    EXPECT_EQ(switches.size(), c.faMode != c.modeAfter ? 1u : 0u);
}

// The digits after the prefix decide the length rows: VA takes six, FA six or seven, so FA2612345
// passes and FA26123456 with eight fails. REP and RE follow the current mode: REP2612345 is
// refused in mode 0, RE2612345 accepted in mode 1. A prefix of the other mode is no error but
// switches the mode.
const CheckCase kChecks[] = {
    {"digits_va", "261234", 0, 1, 0, "", 0},
    {"digits_fa", "261234", 1, 1, 0, "", 1},
    {"lower_case", "va261234", 0, 1, 0, "", 0},
    {"too_short", "VA261", 0, 1, 4, "Die eingegebene Auftragsnummer ist zu kurz", 0},
    {"five_digits_va", "VA26123", 0, 1, 4, "Die Auftragsnummer muss 6 Zahlen enthalten.", 0},
    {"wrong_prefix_va", "XY261234", 0, 1, 4, "Die eingegebene Auftragsnummer ist falsch. Geben Sie eine Auftragsnummer mit vorangestelltem VA oder AE ein.", 0},
    {"wrong_prefix_fa", "XY261234", 1, 1, 4, "Die eingegebene Auftragsnummer ist falsch. Geben Sie eine Auftragsnummer mit vorangestelltem FA oder NA ein.", 1},
    {"not_numeric", "VA2612a4", 0, 1, 4, "Die eingegebene Auftragsnummer ist falsch, da sie nicht numerisch ist.", 0},
    {"fa_in_va_switches", "FA2612345", 0, 1, 0, "", 1},
    {"na_in_va_switches", "NA261234", 0, 1, 0, "", 1},
    {"va_in_fa_switches", "VA261234", 1, 1, 0, "", 0},
    {"ae_in_fa_switches", "AE261234", 1, 1, 0, "", 0},
    {"seven_digits_fa", "FA26123456", 1, 1, 4, "Die Auftragsnummer muss 6 oder 7 Zahlen enthalten.", 1},
    {"last_year", "VA251234", 0, 1, 0, "", 0},
    {"two_years_ago_user", "VA241234", 0, 1, 4, "Die eingegebene Auftragsnummer ist falsch, die ersten zwei Ziffern", 0},
    {"two_years_ago_master", "VA241234", 0, 4, 0, "", 0},
    {"next_year_user", "VA271234", 0, 1, 4, "Die eingegebene Auftragsnummer ist falsch, die ersten zwei Ziffern", 0},
    {"rep_va", "REP261234", 0, 1, 0, "", 0},
    {"rep_seven_in_va", "REP2612345", 0, 1, 4, "Die Auftragsnummer muss 6 Zahlen enthalten.", 0},
    {"re_seven_fa", "RE2612345", 1, 1, 0, "", 1},
};
// The case name becomes part of the test name, so it must be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OrderCheck, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// The mode only supplies a prefix to bare digits; a typed prefix wins, so "va261234" stays a VA
// order in mode 1. Empty input stays empty and gets no prefix.
TEST(OrderNumber, NormalisesDigitsByModeAndUpperCases)
{
    EXPECT_EQ(Normalize_Auftragsnummer("261234", 0), "VA261234");
    EXPECT_EQ(Normalize_Auftragsnummer("261234", 1), "FA261234");
    EXPECT_EQ(Normalize_Auftragsnummer("va261234", 1), "VA261234");
    EXPECT_EQ(Normalize_Auftragsnummer("", 0), "");
}

TEST(RecentOrders, KeepsTenNewestFirstAndMovesARepeatToTheFront)
{
    QString list;
    // Eleven orders, VA261000 to VA261010, against a limit of ten: the oldest, VA261000, drops out
    // and VA261001 becomes the last.
    for (int i = 0; i < 11; ++i)
        Update_Recent_Orders(list, QStringLiteral("VA26%1").arg(1000 + i), 10);
    QStringList e = list.split(',');
    ASSERT_EQ(e.size(), 10);
    EXPECT_EQ(e.first(), "VA261010");
    EXPECT_EQ(e.last(), "VA261001");
    // The blanks around the number must be trimmed before the comparison, or the order would be
    // listed twice and push out another one.
    const QStringList shown = Update_Recent_Orders(list, QStringLiteral(" VA261005 "), 10);
    e = list.split(',');
    ASSERT_EQ(e.size(), 10);
    EXPECT_EQ(e.first(), "VA261005");
    EXPECT_EQ(e.count("VA261005"), 1);
    EXPECT_EQ(shown, e);
    // A stored list with blanks and a trailing comma is tidied on the way: the empty entry after
    // the last comma must not survive.
    QString trailing = QStringLiteral("VA1, VA2 ,");
    Update_Recent_Orders(trailing, QStringLiteral("VA3"), 10);
    EXPECT_EQ(trailing, "VA3,VA1,VA2");
}

struct FilterCase {
    const char* name;
    bool fa;
    ArticleFilter filter;
    FilterItem item;
    bool listed;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
class Filter : public ::testing::TestWithParam<FilterCase> {};
TEST_P(Filter, ListsByRulesAThenBThenC)
{
    const FilterCase& c = GetParam();
    EXPECT_EQ(articleListed(c.filter, c.fa, c.item), c.listed);
}
// The first filter value switches the filter on; when off, even "xyz" lists the item. Text ending
// in .s19 must equal the file name exactly. "123" matches the start of a number or part of a name,
// "12a" only the name. With the last filter value set, an item ending in 0 is dropped in VA mode
// for empty or name text, but not for the .s19 and digit rows.
const FilterCase kFilters[] = {
    {"off", false, {false, "xyz", false, true}, {"VA1", "B", "p.s19", 0}, true},
    {"empty_canopen_va", false, {true, "", false, true}, {"VA1", "B", "p.s19", 0}, false},
    {"empty_canopen_va_c1", false, {true, "", false, true}, {"VA1", "B", "p.s19", 1}, true},
    {"empty_canopen_fa", true, {true, "", false, true}, {"100", "B", "", 0}, true},
    {"s19_exact", false, {true, "prog.s19", false, true}, {"VA1", "Gerät", "prog.s19", 0}, true},
    {"s19_case_differs", false, {true, "prog.s19", false, false}, {"VA1", "Gerät", "Prog.s19", 0}, false},
    {"digits_number_start", false, {true, "123", false, true}, {"123456", "Gerät", "", 0}, true},
    {"digits_in_name", false, {true, "123", false, false}, {"999", "Typ 123", "", 0}, true},
    {"letter_third_number_ignored", false, {true, "12a", false, false}, {"12a456", "Gerät", "", 0}, false},
    {"letter_third_name", false, {true, "12a", false, false}, {"999", "X 12A", "", 0}, true},
    {"name_case_sensitive", false, {true, "gerät", true, false}, {"VA1", "Gerät", "", 0}, false},
    {"name_canopen_needs_c", false, {true, "Gerät", false, true}, {"VA1", "Gerät", "", 0}, false},
    {"name_canopen_fa", true, {true, "Platine", false, true}, {"100", "Platine", "", 0}, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, Filter, ::testing::ValuesIn(kFilters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Summary, NumbersWithTheDigitsOfTheCountAndDropsATrailingComma)
{
    QStringList items;
    for (int i = 0; i < 12; ++i)
        items << QStringLiteral("VA26%1\t3 / 5 BGs\t01.03.2026").arg(1000 + i);
    // Twelve entries give two-digit numbers. The added comma would make a thirteenth, empty entry
    // if it were not dropped.
    const QStringList lines = summaryLines(items.join(',') + ",");
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), "01: VA261000\t3 / 5 BGs\t01.03.2026");
    EXPECT_EQ(lines.last(), "12: VA261011\t3 / 5 BGs\t01.03.2026");
    EXPECT_EQ(summaryLines("7,8,9").value(2), "3: 9");
    EXPECT_TRUE(summaryLines(",").isEmpty());
}

// In VA mode the count must reach the quantity and the last argument must allow it: 5 of 5 is
// incomplete at 50 but complete at 72, 73 or 0. FA mode ignores that argument, and a quantity of 0
// is not complete.
TEST(StatusDisplay, OrderCompleteNeedsAnIdleSequencerInVaMode)
{
    EXPECT_FALSE(orderComplete(false, 5, 5, 50));
    EXPECT_TRUE(orderComplete(false, 5, 5, 72));
    EXPECT_TRUE(orderComplete(false, 5, 6, 0));
    EXPECT_TRUE(orderComplete(false, 5, 5, 73));
    EXPECT_FALSE(orderComplete(false, 0, 0, 0));
    EXPECT_TRUE(orderComplete(true, 3, 3, 50));
    EXPECT_FALSE(orderComplete(true, 3, 2, 0));
}

TEST(StatusDisplay, RemainingTimeCountsDownToZeroInTheLocaleForm)
{
    // The default locale holds for the whole process. German gives the decimal comma expected
    // below, and the C locale is set again at the end so that later tests don't inherit it.
    QLocale::setDefault(QLocale(QLocale::German));
    // The tick is in milliseconds and the time in seconds: 0.05 s less 100 ms would be negative
    // and is held at 0.
    EXPECT_DOUBLE_EQ(restzeitTick(0.05, 100), 0.0);
    EXPECT_EQ(restzeitText(restzeitTick(0.05, 100)), "Restzeit: 0,0s");
    EXPECT_NEAR(restzeitTick(9.6, 100), 9.5, 1e-9);
    EXPECT_EQ(restzeitText(9.5), "Restzeit: 9,5s");
    QLocale::setDefault(QLocale::c());
}

TEST(StatusDisplay, SuccessRangeIsTheLastLineOrTwoInFaMode)
{
    const QString t = QStringLiteral("Start\nZeile A\nZeile B\n\n");
    // The pair holds start and end offsets, the end exclusive. The trailing line breaks are left
    // out: "Zeile B" is 14 to 21, and FA mode starts at 6 with "Zeile A". Text without a line
    // break gives 0, 0.
    const auto va = successLinesRange(t, false);
    EXPECT_EQ(t.mid(va.first, va.second - va.first), "Zeile B");
    const auto fa = successLinesRange(t, true);
    EXPECT_EQ(t.mid(fa.first, fa.second - fa.first), "Zeile A\nZeile B");
    EXPECT_EQ(successLinesRange("ab", false), std::make_pair(0, 0));
    EXPECT_EQ(successLinesRange("keine Zeile", false), std::make_pair(0, 0));
}

class ProgrammedModules : public kivtest::orders::IntakeFixture {};
// Serial 1234 given twice counts once; 0 is not treated as a repeat, so its two calls bring the
// count from 1 to 3.
TEST_F(ProgrammedModules, CountsASerialOnceAndZeroEveryTime)
{
    Update_Programmed_Modules(view, 1234);
    Update_Programmed_Modules(view, 1234);
    EXPECT_EQ(view.modulesProgrammed, 1);
    Update_Programmed_Modules(view, 0);
    Update_Programmed_Modules(view, 0);
    EXPECT_EQ(view.modulesProgrammed, 3);
}

TEST(ArticleDisplayRules, CheckDetailsStartAtTheRecordWithTheComment)
{
    // The first record has no " // " and is skipped. Collecting starts behind that mark in the
    // second, the third is appended without a separator, and the KIV-ProgData record adds nothing.
    const QStringList texts{"KIV-Check>>>100200;Z-1<<<A", "KIV-Check>>>100200 // V2.1 Lib 5.3", "KIV-Check>>> Teil 2",
                            "KIV-ProgData>>>B=5"};
    EXPECT_EQ(s0CheckDetails(texts).value_or("none"), "V2.1 Lib 5.3Teil 2");
    EXPECT_FALSE(s0CheckDetails({"KIV-Check>>>100200", "other"}).has_value());
}

TEST(ArticleDisplayRules, StoredFileTimeInBothForms)
{
    const QDateTime want(QDate(2026, 2, 1), QTime(8, 30, 15));
    // An unreadable time falls back to an invalid QDateTime, so a failure shows as a mismatch and
    // not as an exception.
    EXPECT_EQ(storedFileTime("01.02.2026 08:30:15").value_or(QDateTime()), want);
    EXPECT_EQ(storedFileTime("2026-02-01T08:30:15").value_or(QDateTime()), want);
    EXPECT_EQ(storedFileTime("31.12.2099 23:59").value_or(QDateTime()), QDateTime(QDate(2099, 12, 31), QTime(23, 59)));
    EXPECT_FALSE(storedFileTime("gestern").has_value());
}

} // namespace
