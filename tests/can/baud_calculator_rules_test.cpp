// The calculator's control rules: input checks, the clock question, the values read, the
// grid texts, placement; and the published 8 MHz adapter words as a check of the search.
#include "can/calculator/baud_calculator_rules.h"
#include "can/can_bittiming.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles_low.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <ostream>

namespace calc = kiv::can::calc;

namespace {

// Fixture that fixes the language and the default locale, since the grid texts take their decimal
// sign from the locale. The former locale is put back afterwards, also when a test has switched to
// the German one.
class CalcRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(2);
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved); }
    QLocale saved;
};

// One row of the input table: the four box texts in the order rate, sample point, deviation and
// oscillator, and the number of the expected message, with 0 for inputs that pass.
struct CheckCase {
    const char* name;
    calc::Inputs in;
    int16_t text;
};
// GoogleTest finds this by its argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CalcInputChecks : public CalcRules, public ::testing::WithParamInterface<CheckCase> {};

// Only one message is given even when several boxes are wrong, so the order of the checks is part
// of the rule: with rate and sample point both blank, the answer is the rate's 721.
TEST_P(CalcInputChecks, FirstFailingCheckGivesItsText)
{
    EXPECT_EQ(calc::checkInputs(GetParam().in), GetParam().text);
}

// The neighbours of each limit show that the limits belong to the range: a rate of 5 or 1000
// passes, 4 and 1001 give 724. A rate need not be whole, as 83.3 passes. The case names become
// test names and so may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CalcInputChecks,
    ::testing::Values(CheckCase{"defaults", {"125", "80", "2", "8"}, 0},
                      CheckCase{"rateBlank", {"  ", "80", "2", "8"}, 721},
                      CheckCase{"spBlankAfterRateBlank", {"", "", "2", "8"}, 721},
                      CheckCase{"spBlank", {"125", " ", "2", "8"}, 722},
                      CheckCase{"rateText", {"abc", "80", "2", "8"}, 723},
                      CheckCase{"rate4", {"4", "80", "2", "8"}, 724},
                      CheckCase{"rate1001", {"1001", "80", "2", "8"}, 724},
                      CheckCase{"rate5", {"5", "80", "2", "8"}, 0},
                      CheckCase{"rate1000", {"1000", "80", "2", "8"}, 0},
                      CheckCase{"spText", {"125", "x", "2", "8"}, 725},
                      CheckCase{"sp101", {"125", "101", "2", "8"}, 726},
                      CheckCase{"sp0", {"125", "0", "2", "8"}, 0},
                      CheckCase{"devText", {"125", "80", "", "8"}, 727},
                      CheckCase{"devMinus1", {"125", "80", "-1", "8"}, 728},
                      CheckCase{"dev101", {"125", "80", "101", "8"}, 728},
                      CheckCase{"oscText", {"125", "80", "2", "eight"}, 732},
                      CheckCase{"decimalRate", {"83.3", "80", "2", "8"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks are skipped even between digits, so " 1 2" reads as 12. Reading ends at the first
// character that can't belong to the number, and a text without one gives 0.
TEST_F(CalcRules, LeadingNumberReadsAPointAndStopsAtAComma)
{
    EXPECT_DOUBLE_EQ(calc::leadingNumber("2,5"), 2);
    EXPECT_DOUBLE_EQ(calc::leadingNumber("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(calc::leadingNumber(" 1 2"), 12);
    EXPECT_DOUBLE_EQ(calc::leadingNumber("-1"), -1);
    EXPECT_DOUBLE_EQ(calc::leadingNumber("8.0"), 8);
    EXPECT_DOUBLE_EQ(calc::leadingNumber(""), 0);
    EXPECT_DOUBLE_EQ(calc::leadingNumber("12kbit"), 12);
}

TEST_F(CalcRules, ValuesReadCommasAsPointsAndRoundHalvesToEven)
{
    // 62.5, 80.5 and 2.5 lie halfway and go to the even neighbours 62, 80 and 2. The 3.5 below
    // goes up to 4, which tells this rule from plain cutting off.
    const calc::SearchValues v = calc::readValues({"62,5", "80.5", "2,5", "8,5"});
    EXPECT_EQ(v.kbaud, 62);
    EXPECT_EQ(v.samplePoint, 80);
    EXPECT_EQ(v.deviation, 2);
    EXPECT_EQ(v.oscMHz, 8) << "the oscillator's comma ends its number";
    EXPECT_EQ(calc::readValues({"125", "80", "0,4", "8"}).deviation, 0);
    EXPECT_EQ(calc::readValues({"125", "80", "3.5", "8"}).deviation, 4);
}

// For the oscillator the box text itself is compared, so "8.0" raises the question although it
// equals 8. With the bus clock in use, the module's 24 MHz counts and the oscillator constant
// plays no part. An empty result means there is nothing to ask.
TEST_F(CalcRules, ClockQuestionIsTextualForTheOscillatorAndNumericForTheBusClock)
{
    EXPECT_FALSE(calc::clockQuestion(false, "OSC_CLK_8MHZ", 24, "8"));
    const auto q8 = calc::clockQuestion(false, "OSC_CLK_8MHZ", 24, "8.0");
    ASSERT_TRUE(q8);
    EXPECT_EQ(*q8, LNG_Get_Text(733) + "8.0" + LNG_Get_Text(736));
    EXPECT_FALSE(calc::clockQuestion(false, "OSC_CLK_4MHZ", 24, "4"));
    const auto q4 = calc::clockQuestion(false, "OSC_CLK_4MHZ", 24, "8");
    ASSERT_TRUE(q4);
    EXPECT_EQ(*q4, LNG_Get_Text(735) + "8" + LNG_Get_Text(734));
    EXPECT_FALSE(calc::clockQuestion(false, "", 24, "16")) << "an unknown constant asks nothing";
    EXPECT_FALSE(calc::clockQuestion(true, "OSC_CLK_8MHZ", 24, "24"));
    const auto qb = calc::clockQuestion(true, "OSC_CLK_8MHZ", 24, "16");
    ASSERT_TRUE(qb);
    EXPECT_EQ(*qb, QStringLiteral("Module runs with 24MHz bus clock. Would you like anyway to calculate with 16MHz bus clock?"));
}

TEST_F(CalcRules, GridTextsAndHeader)
{
    EXPECT_EQ(calc::gridHeader(), (QStringList{"Presc", "T_seg1", "T_seg2", "Baud", "SP", "Err_Baud", "Err_SP"}));
    CAN_Bittiming_Result r;
    // Whole numbers stand for prescaler, segments and sample point, two decimals for the rate and
    // both errors.
    r.Presc = 4; r.T_seg1 = 12; r.T_seg2 = 3; r.Baud = 125; r.SP = 81; r.Err_Baud = 0; r.Err_SP = 1.25;
    EXPECT_EQ(calc::gridRow(r), (QStringList{"4", "12", "3", "125.00", "81", "0.00", "1.25"}));
    // The locale is read when the row is formatted, so the same result now gets a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(calc::gridRow(r)[6], QStringLiteral("1,25"));
}

TEST_F(CalcRules, ApplyCheckAndPlacement)
{
    // The first argument is the grid's text and the second the number of selected rows: no text
    // gives 729, more than one row 730.
    EXPECT_EQ(calc::applyCheck("", 1), 729);
    EXPECT_EQ(calc::applyCheck("4", 2), 730);
    EXPECT_EQ(calc::applyCheck("4", 1), 0);
    EXPECT_EQ(calc::oscillatorTextFor("OSC_CLK_8MHZ"), QStringLiteral("8"));
    EXPECT_EQ(calc::oscillatorTextFor("OSC_CLK_4MHZ"), QStringLiteral("4"));

    // The window goes to the right of its neighbour if it fits: 1000 + 9000 + 7000 + 200 = 17200
    // is below 20000, so it starts at 10000 with the neighbour's top of 300. When it doesn't fit,
    // the main window isn't maximized or the neighbour's values are absent, it goes to 800, 400.
    calc::Placement p{true, 20000, 1000, 300, 9000};
    EXPECT_EQ(calc::placeWindow(p, 7000), std::make_pair(10000, 300));
    EXPECT_EQ(calc::placeWindow(p, 9800), std::make_pair(800, 400)) << "1000 + 9000 + 9800 + 200 is not below 20000";
    p.mainMaximized = false;
    EXPECT_EQ(calc::placeWindow(p, 7000), std::make_pair(800, 400));
    EXPECT_EQ(calc::placeWindow(calc::Placement{true, 20000, {}, {}, {}}, 7000), std::make_pair(800, 400));
}

// Bit-timing words an adapter maker publishes for its 8 MHz clock.
struct PublishedWord {
    const char* name;
    int kbaud;
    uint16_t word;
};
void PrintTo(const PublishedWord& w, std::ostream* os) { *os << w.name; }

class PublishedWords : public CalcRules, public ::testing::WithParamInterface<PublishedWord> {};

// Checks two ways against each other: the rate worked out from the word, and the search, which
// must list the same prescaler and segments among its rows. The jump width is read but not
// compared, because the search isn't asked for one.
TEST_P(PublishedWords, RateOfTheWordAndTheSearchFindsItsTiming)
{
    const PublishedWord& w = GetParam();
    EXPECT_DOUBLE_EQ(CAN_Reg_To_kBaud(int16_t(w.word)), w.kbaud);
    int16_t sjw = 0, presc = 0, tseg1 = 0, tseg2 = 0;
    CAN_Reg_To_Bittiming(int16_t(w.word), sjw, presc, tseg1, tseg2);
    std::vector<CAN_Bittiming_Result> rows;
    // Asserted, because the loop below would check nothing if the search had failed and left no
    // rows.
    ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 1, int16_t(w.kbaud), 80), 0);
    bool found = false;
    for (const CAN_Bittiming_Result& r : rows) {
        EXPECT_DOUBLE_EQ(r.Baud, w.kbaud) << "a 1 % deviation keeps exact rates only";
        found = found || (r.Presc == presc && r.T_seg1 == tseg1 && r.T_seg2 == tseg2);
    }
    EXPECT_TRUE(found) << "prescaler " << presc << " TSEG1 " << tseg1 << " TSEG2 " << tseg2;
}

// Read as the usual BTR0/BTR1 pair, 0x031C has prescaler 3 + 1 = 4 and segments 12 + 1 = 13 and 1
// + 1 = 2. With the sync quantum that is 16 quanta a bit, and 8000 / (4 * 16) = 125 kbit/s.
INSTANTIATE_TEST_SUITE_P(EightMHz, PublishedWords,
                         ::testing::Values(PublishedWord{"k1000", 1000, 0x0014}, PublishedWord{"k800", 800, 0x0016},
                                           PublishedWord{"k500", 500, 0x001C}, PublishedWord{"k250", 250, 0x011C},
                                           PublishedWord{"k125", 125, 0x031C}, PublishedWord{"k100", 100, 0x432F},
                                           PublishedWord{"k50", 50, 0x472F}, PublishedWord{"k20", 20, 0x532F},
                                           PublishedWord{"k10", 10, 0x672F}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
