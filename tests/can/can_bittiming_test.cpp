// Bit timing: register words packed and unpacked, rates, register texts and the search.
#include "can/can_bittiming.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles_low.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// Checks the conversion between bit timing fields and 16-bit register words, the rates and texts
// made from them, and the search for timings that fit a wanted rate. Words are packed, unpacked
// and turned into rates first; the search tests then feed found rows back into the packing. Rate
// texts follow the default locale, and error boxes depend on gErrorHandlersOn, so SetUp fixes both
// and TearDown restores them. Prompts are answered by script and recorded, which lets a test count
// the boxes shown.
class BittimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(2);
        // The current default has to be read before setDefault replaces it, or TearDown would
        // restore the wrong locale.
        saved = QLocale();
        savedHandlers = gErrorHandlersOn;
        gErrorHandlersOn = true;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        QLocale::setDefault(saved);
        gErrorHandlersOn = savedHandlers;
    }
    QLocale saved;
    bool savedHandlers = false;
};

using Timing = std::tuple<int, int, int, int>;   // prescaler, TSEG1, TSEG2, SJW

// The prescaler comes first here, while CAN_Bittiming_To_Reg takes the jump width first. Mind the
// order when copying numbers between the two.
Timing timingOf(const CAN_Bittiming_Result& r) { return {r.Presc, r.T_seg1, r.T_seg2, r.SJW}; }

TEST_F(BittimingTest, PacksTheFieldsAndCapsTheJumpWidthAtTwo)
{
    // Fields are stored minus one: prescaler 4 gives the high byte 0x03, TSEG2 2 and TSEG1 13 give
    // 0x10 + 0x0C = 0x1C. A jump width of 2 adds 0x40 to the high byte, and larger ones give the
    // same.
    EXPECT_EQ(CAN_Bittiming_To_Reg(1, 4, 13, 2), 0x031C);
    EXPECT_EQ(CAN_Bittiming_To_Reg(2, 4, 13, 2), 0x431C);
    EXPECT_EQ(CAN_Bittiming_To_Reg(4, 4, 13, 2), 0x431C);
    EXPECT_EQ(CAN_Bittiming_To_Reg(1, 1, 5, 2), 0x0014);
    EXPECT_EQ(CAN_Bittiming_To_Reg(4, 64, 16, 8), 0x7F7F);   // largest word: bit 15 and bit 7 clear
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(BittimingTest, AFieldOutsideItsRangeIsReportedAndGivesZero)
{
    struct Fields { int16_t sjw, presc, tseg1, tseg2; };
    // Each row breaks one limit. The accepted ranges are 1 to 64 for the prescaler, 1 to 16 for
    // TSEG1 and 1 to 8 for TSEG2; the jump width must be at least 1.
    for (const Fields& f : {Fields{1, 65, 13, 2}, Fields{1, 0, 13, 2}, Fields{1, 4, 17, 2}, Fields{1, 4, 13, 9},
                            Fields{0, 4, 13, 2}, Fields{1, 4, 0, 2}, Fields{1, 4, 13, 0}}) {
        kivtest::clearPromptHistory();
        EXPECT_EQ(CAN_Bittiming_To_Reg(f.sjw, f.presc, f.tseg1, f.tseg2), 0);
        ASSERT_EQ(kivtest::promptHistory().size(), 1u);
        EXPECT_EQ(kivtest::promptHistory()[0].text, QStringLiteral("ERROR: Overflow"));
        EXPECT_EQ(kivtest::promptHistory()[0].title, QStringLiteral("CAN_Bittiming_To_Reg"));
    }
    // The switch silences the box, but the result is still 0.
    gErrorHandlersOn = false;
    kivtest::clearPromptHistory();
    EXPECT_EQ(CAN_Bittiming_To_Reg(1, 65, 13, 2), 0);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(BittimingTest, UnpacksEveryFieldOfAWordNegativeOrNot)
{
    struct Case { uint16_t word; Timing t; };
    // Unpacking does not cap the jump width: 0xC31C gives 4. Bit 7 is ignored, so 0x0080 unpacks
    // to ones, and the sign of a negative word must not disturb the upper fields.
    for (const Case& c : {Case{0xC31C, {4, 13, 2, 4}}, Case{0x8888, {9, 9, 1, 3}}, Case{0x031C, {4, 13, 2, 1}},
                          Case{0x0080, {1, 1, 1, 1}}}) {
        int16_t sjw = 0, presc = 0, tseg1 = 0, tseg2 = 0;
        EXPECT_EQ(CAN_Reg_To_Bittiming(int16_t(c.word), sjw, presc, tseg1, tseg2), 0);
        EXPECT_EQ(Timing(presc, tseg1, tseg2, sjw), c.t) << std::hex << c.word;
    }
}

TEST_F(BittimingTest, RatesOfWordsAndTimings)
{
    struct Case { uint16_t word; double kbaud; };
    // The rate is 8000 / (prescaler x (1 + TSEG1 + TSEG2)), rounded to two decimals. 0x4B14 holds
    // 12, 5 and 2, so 8000 / 96 = 83.33.
    for (const Case& c : {Case{0x0014, 1000}, Case{0x4B14, 83.33}, Case{0x1D14, 33.33}, Case{0x672F, 10},
                          Case{0x031C, 125}, Case{0x1C2F, 13.79}})
        EXPECT_DOUBLE_EQ(CAN_Reg_To_kBaud(int16_t(c.word)), c.kbaud) << std::hex << c.word;
    // Prescaler 0 is accepted and acts like a divisor of one half: 8000 / (0.5 x 16) = 1000.
    EXPECT_DOUBLE_EQ(CAN_Bittiming_Baudrate(8000000, 0, 13, 2), 1000);
    EXPECT_DOUBLE_EQ(CAN_Bittiming_Baudrate(8000000, 4, 13, 2), 125);
    // This function does not round: 16000 / 24 keeps its full fraction.
    EXPECT_DOUBLE_EQ(CAN_Bittiming_Baudrate(16000000, 3, 4, 3), 16000.0 / 24);
}

TEST_F(BittimingTest, RegisterTextsParse)
{
    struct Case { const char* text; int16_t status; int32_t reg; QString display; };
    const QString invalid = LNG_Get_Text(2765);
    for (const Case& c : {
             Case{"31C", 5, 7, QStringLiteral(" [n/a]")},
             Case{"XYZh", 5, 7, QStringLiteral(" [XYZ") + invalid},
             Case{"h", 5, 7, QStringLiteral(" [") + invalid},
             Case{"12345h", 5, 7, QStringLiteral(" [12345") + invalid},
             Case{"31ch", 0, 796, QStringLiteral(" [31ch 125k]")},
             Case{"31CH", 0, 796, QStringLiteral(" [31Ch 125k]")},
             Case{"4B14h", 0, 0x4B14, QStringLiteral(" [4B14h 83.33k]")},
             Case{"8888h", 0, -30584, QStringLiteral(" [8888h 80.81k]")},
         }) {
        // The preset 7 shows that a refused text leaves the register variable alone, although the
        // display text is filled in.
        int32_t reg = 7;
        QString display;
        EXPECT_EQ(CAN_Baud_Reg_Parse(QString::fromLatin1(c.text), reg, display), c.status) << c.text;
        EXPECT_EQ(reg, c.reg) << c.text;
        EXPECT_EQ(display, c.display) << c.text;
    }
}

TEST_F(BittimingTest, RegisterTextsFollowTheUsersLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    int32_t reg = 0;
    QString display;
    EXPECT_EQ(CAN_Baud_Reg_Parse(QStringLiteral("4B14h"), reg, display), 0);
    EXPECT_EQ(display, QStringLiteral(" [4B14h 83,33k]"));
    EXPECT_EQ(CAN_Baud_Reg_To_Text(0x1C2F), QStringLiteral("13,79k"));
    // Digits are not grouped, so the German locale does not turn this into "1.000".
    EXPECT_EQ(kiv::can::kBaudText(1000), QStringLiteral("1000"));
}

TEST_F(BittimingTest, CodesAreNamedByTheTableElseByTheirRate)
{
    EXPECT_EQ(CAN_Baud_Reg_To_Text(0x031C), QStringLiteral("125k"));
    // The table name wins over the computed rate, which would be 83.33k.
    EXPECT_EQ(CAN_Baud_Reg_To_Text(0x4B14), QStringLiteral("83k"));
    EXPECT_EQ(CAN_Baud_Reg_To_Text(-30584), QStringLiteral("user-def"));
    EXPECT_EQ(CAN_Baud_Reg_To_Text(0x1C2F), QStringLiteral("13.79k"));
    // This word differs from the table's 0x011C just in the jump width. The rate is the same: 8000
    // / (2 x 16) = 250.
    EXPECT_EQ(CAN_Baud_Reg_To_Text(0x411C), QStringLiteral("250k"));
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(BittimingTest, SearchFor125kAtEightyFivePercentStartsWithTheTableTiming)
{
    std::vector<CAN_Bittiming_Result> rows;
    // The arguments after the rows are the oscillator in MHz, the allowed deviation in percent,
    // the rate in kbit/s and the sample point in percent.
    ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 4, 125, 85), 0);
    ASSERT_EQ(rows.size(), 34u);
    EXPECT_EQ(timingOf(rows[0]), Timing(4, 13, 2, 2));
    EXPECT_EQ(rows[0].SP, 88);
    EXPECT_EQ(CAN_Bittiming_To_Reg(rows[0].SJW, rows[0].Presc, rows[0].T_seg1, rows[0].T_seg2), 0x431C);
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_LE(rows[i - 1].Err_Baud, rows[i].Err_Baud) << i;
        // Rows are ordered by rate error first; the sample point error decides only between equal
        // rates.
        if (rows[i - 1].Err_Baud == rows[i].Err_Baud) {
            ASSERT_LE(rows[i - 1].Err_SP, rows[i].Err_SP) << i;
        }
        EXPECT_LT(rows[i].Err_Baud, 4.0);
    }
}

TEST_F(BittimingTest, SearchWithOnePercentKeepsOnlyExactTimingsInGenerationOrderOnTies)
{
    std::vector<CAN_Bittiming_Result> rows;
    ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 1, 125, 87), 0);
    ASSERT_EQ(rows.size(), 9u);
    for (const CAN_Bittiming_Result& r : rows) {
        EXPECT_EQ(r.Baud, 125);
        EXPECT_EQ(r.Err_Baud, 0);
    }
    EXPECT_EQ(timingOf(rows[0]), Timing(4, 13, 2, 2));
    EXPECT_EQ(rows[0].SP, 88);
    // The error is relative to the wanted sample point and uses the rounded value: (88 - 87) x 100
    // / 87.
    EXPECT_DOUBLE_EQ(rows[0].Err_SP, 100.0 / 87);
    int a = -1, b = -1;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (timingOf(rows[size_t(i)]) == Timing(4, 11, 4, 4))
            a = i;
        if (timingOf(rows[size_t(i)]) == Timing(8, 5, 2, 2))
            b = i;
    }
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(rows[size_t(a)].Err_SP, rows[size_t(b)].Err_SP);
    // Both timings sample at 75 % (12/16 and 6/8), so their errors tie. Prescaler 4 is generated
    // before 8, and the sort must keep that order.
    EXPECT_EQ(b, a + 1);
}

TEST_F(BittimingTest, SearchFirstRowsForTheFastRates)
{
    struct Case { int16_t kbaud; size_t count; Timing first; int16_t sp; uint16_t word; };
    // At 1000 kbit/s a bit has just 8 quanta, so the nearest sample point is 6/8 = 75 %, well
    // below the wanted 85.
    for (const Case& c : {Case{500, 9, {1, 13, 2, 2}, 88, 0x401C}, Case{1000, 2, {1, 5, 2, 2}, 75, 0x4014}}) {
        std::vector<CAN_Bittiming_Result> rows;
        ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 4, c.kbaud, 85), 0) << c.kbaud;
        EXPECT_EQ(rows.size(), c.count) << c.kbaud;
        EXPECT_EQ(timingOf(rows[0]), c.first) << c.kbaud;
        EXPECT_EQ(rows[0].SP, c.sp) << c.kbaud;
        EXPECT_EQ(uint16_t(CAN_Bittiming_To_Reg(rows[0].SJW, rows[0].Presc, rows[0].T_seg1, rows[0].T_seg2)), c.word);
    }
}

TEST_F(BittimingTest, SearchRoundsRatesAndSamplePointsHalfToEven)
{
    std::vector<CAN_Bittiming_Result> rows;
    // prescaler 8, nq 16 at 8 MHz: exactly 62.5 kbit/s
    ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 1, 62, 85), 0);
    bool seen = false;
    for (const CAN_Bittiming_Result& r : rows) {
        if (r.Presc == 8 && r.T_seg1 + r.T_seg2 + 1 == 16) {
            // The exact 62.5 is rounded to the even 62, so the row counts as a perfect match for
            // the wanted 62.
            EXPECT_EQ(r.Baud, 62);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    ASSERT_EQ(CAN_Bittiming_Search(rows, 1, 1, 125, 60), 0);   // 1 MHz, prescaler 1, nq 8
    EXPECT_EQ(timingOf(rows[0]), Timing(1, 4, 3, 3));
    EXPECT_EQ(rows[0].SP, 62);
    EXPECT_EQ(rows[1].SP, 75);
    // The vector still held the rows of the search before; a count of 2 shows that a search
    // replaces them.
    EXPECT_EQ(rows.size(), 2u);
    ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 1, 125, 90), 0);
    EXPECT_EQ(rows[0].SP, 88) << "7/8 rounds up to the even 88";
}

TEST_F(BittimingTest, SearchFindsNothingWhereNoTimingIsCloseEnough)
{
    // Starts with three rows to show that a search without result empties the vector.
    std::vector<CAN_Bittiming_Result> rows(3);
    EXPECT_EQ(CAN_Bittiming_Search(rows, 8, 4, 1, 85), 5);
    EXPECT_TRUE(rows.empty());
    // With an allowed deviation of 0 even exact timings are dropped, because the error must be
    // below the limit, not equal to it.
    EXPECT_EQ(CAN_Bittiming_Search(rows, 8, 0, 125, 85), 5);
    EXPECT_EQ(CAN_Bittiming_Search(rows, 8, 4, 0, 85), 5);
    EXPECT_EQ(CAN_Bittiming_Search(rows, 8, 4, -125, 85), 5);
    EXPECT_TRUE(rows.empty());
    // 8 MHz / (prescaler 4 x nq 17) = 117.6 gives 118, 5.6 % off 125
    ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 6, 125, 85), 0);
    bool seen = false;
    for (const CAN_Bittiming_Result& r : rows)
        seen = seen || r.Baud == 118;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(BittimingTest, ARowExactlyAtTheAllowedDeviationIsNotKept)
{
    // 8 MHz / (prescaler 5 x nq 16) = 100 kbit/s, 20 % below 125
    std::vector<CAN_Bittiming_Result> rows;
    ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 20, 125, 85), 0);
    for (const CAN_Bittiming_Result& r : rows)
        EXPECT_NE(r.Baud, 100);
    ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 21, 125, 85), 0);
    bool seen = false;
    for (const CAN_Bittiming_Result& r : rows)
        seen = seen || r.Baud == 100;
    EXPECT_TRUE(seen);
}

TEST_F(BittimingTest, SamplePointZeroRanksByRateAndGenerationOnly)
{
    std::vector<CAN_Bittiming_Result> rows;
    // A wanted sample point of 0 cannot serve as a divisor for the relative error. The error is
    // set to 0 instead, and the first generated timing, with the long TSEG2 of 8, comes first.
    ASSERT_EQ(CAN_Bittiming_Search(rows, 8, 1, 125, 0), 0);
    ASSERT_EQ(rows.size(), 9u);
    for (const CAN_Bittiming_Result& r : rows)
        EXPECT_EQ(r.Err_SP, 0);
    EXPECT_EQ(timingOf(rows[0]), Timing(4, 7, 8, 4));
}

TEST_F(BittimingTest, AnOscillatorWhoseClockOverflowsIsReported)
{
    std::vector<CAN_Bittiming_Result> rows;
    // The clock is computed in Hz as a signed 32-bit number: 2148 MHz exceeds the maximum of
    // 2147483647, while 2147 MHz still fits.
    EXPECT_EQ(CAN_Bittiming_Search(rows, 2148, 4, 125, 85), 5);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, QStringLiteral("CAN_Bittiming_Search"));
    EXPECT_EQ(CAN_Bittiming_Search(rows, 2147, 100, 1000, 85), 0);
}

} // namespace
