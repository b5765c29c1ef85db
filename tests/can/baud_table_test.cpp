// The baud-rate table: conversions in every mode, failures, and baud combo boxes.
#include "can/can_baud_combo.h"
#include "can/can_baud_table.h"
#include "can/can_access_port.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/texts/lng.h"
#include "tests/common/state_reset.h"
#include "tests/common/station_profiles_low.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// Runs Combobox_CAN_Get and the baud combo helpers against tables of expected values. The tests
// reach the conversion through get(), which hands over lastValue and an error text by reference
// and keeps what the call left in both. SetUp selects language 2, empties the prompt history and
// answers prompts with their default, so a miss that shows a box cannot block the run. The prompt
// handler and the CAN access port outlive a test, which is why TearDown handles both again.
class BaudTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(2);
        kivtest::rewireCanAccess();
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kivtest::rewireCanAccess();
    }
    // A quiet call presets the error text to "x". That suppresses the box on a miss, and it lets
    // an empty lastErr after a hit prove that the call cleared the text.
    QVariant get(int16_t mode, QVariant value, int16_t user = 0, QString* errOut = nullptr, bool quiet = true)
    {
        QString err = quiet ? QStringLiteral("x") : QString();
        lastValue = value;
        const QVariant r = Combobox_CAN_Get(mode, lastValue, err, user);
        lastErr = err;
        if (errOut)
            *errOut = err;
        return r;
    }
    QVariant lastValue;
    QString lastErr;
};

struct Hit { int16_t mode; QVariant in; QVariant out; };

} // namespace

TEST_F(BaudTableTest, HitsInEveryMode)
{
    // The rows show the directions: 0 number to text, 1 text to word, 2 word to combo row, 3
    // number to word, 4 text to number, 5 word to text, 6 word to number. Row and number differ:
    // 0x031C is row 4 but number 5. The user-def word 0x8888 is held as a signed 16-bit value,
    // 34952 - 65536 = -30584.
    const Hit hits[] = {
        {1, QStringLiteral("250k"), 0x011C}, {1, QStringLiteral("250K"), 0x011C}, {1, QStringLiteral("  250k "), 0x011C},
        {1, QStringLiteral("user-def"), -30584},
        {0, 11, QStringLiteral("33k")}, {0, 99, QStringLiteral("user-def")},
        {2, 0x031C, 4}, {2, -30584, 11},
        {3, 10, 0x4B14}, {3, 5, 0x031C},
        {4, QStringLiteral("10k"), 8}, {4, QStringLiteral("83,3k"), 10},
        {5, -30584, QStringLiteral("user-def")}, {5, 0x001C, QStringLiteral("500k")},
        {6, 0x672F, 8}, {6, 0x432F, 9}, {5, QStringLiteral("&H31C"), QStringLiteral("125k")},
        {5, QStringLiteral("&H8888"), QStringLiteral("user-def")}, {0, QStringLiteral(" 4 "), QStringLiteral("250k")},
    };
    for (const Hit& h : hits) {
        const QVariant r = get(h.mode, h.in);
        // Both sides are compared as text, so 0x011C has to come back as "284" whatever integer
        // type the variant holds.
        EXPECT_EQ(r.toString(), h.out.toString()) << h.mode << " " << h.in.toString().toStdString();
        EXPECT_TRUE(lastErr.isEmpty()) << "a hit empties the error text";
    }
}

TEST_F(BaudTableTest, CommaTextIsRewrittenToItsLeadingNumber)
{
    // The text is cut at the comma before the lookup: "250,0k" becomes "250k", and the caller's
    // variable is changed with it.
    EXPECT_EQ(get(1, QStringLiteral("250,0k")).toInt(), 0x011C);
    EXPECT_EQ(lastValue.toString(), QStringLiteral("250k"));
    get(4, QStringLiteral("83,3k"));
    EXPECT_EQ(lastValue.toString(), QStringLiteral("83k"));
}

TEST_F(BaudTableTest, MissesGiveTheModeDefaultAndAMessage)
{
    struct Miss { int16_t mode; QVariant in; QVariant def; };
    // The defaults all describe the 125k entry in the form the mode returns: the text, the word
    // 796 (0x031C), number 5 or row 4.
    const Miss misses[] = {
        {0, 12, QStringLiteral("125k")}, {1, QStringLiteral("1C2Fh"), 796}, {2, 7215, 4},
        {3, 0, 796}, {4, QStringLiteral("7k"), 5}, {5, 7215, QStringLiteral("125k")}, {6, 34952, 5},
    };
    for (const Miss& m : misses) {
        EXPECT_EQ(get(m.mode, m.in).toString(), m.def.toString()) << m.mode;
        EXPECT_FALSE(lastErr.isEmpty());
    }
    get(5, 7215);
    EXPECT_EQ(lastErr, QStringLiteral("Data rate not found: 1C2Fh (7215) at CAN_BAUD_REG_TO_TXT"));
    EXPECT_TRUE(kivtest::promptHistory().empty()) << "a non-empty error text shows nothing";
    // An unknown mode has no default and no name, so the result is a null variant and the message
    // ends right after "at ".
    EXPECT_TRUE(get(9, 1).isNull());
    EXPECT_TRUE(lastErr.endsWith(QStringLiteral(") at "))) << lastErr.toStdString();
}

TEST_F(BaudTableTest, UserFlagAdmitsUserRates)
{
    // With the user flag set, an unlisted hex text is accepted and returned in &H form instead of
    // falling back to 796.
    EXPECT_EQ(get(1, QStringLiteral("1c2fh"), 1).toString(), QStringLiteral("&H1C2F"));
    EXPECT_TRUE(lastErr.isEmpty());
    EXPECT_EQ(get(1, QStringLiteral("0h"), 1).toInt(), 796);
    EXPECT_FALSE(lastErr.isEmpty()) << "a zero word is no rate";
    EXPECT_EQ(get(5, 34952, 1).toString(), QStringLiteral("USER"));
    EXPECT_EQ(get(5, 0, 1).toString(), QStringLiteral("125k"));
    // An unlisted word maps to 99, the number of the user-def row.
    EXPECT_EQ(get(6, 1234, 1).toInt(), 99);
}

TEST_F(BaudTableTest, AMissWithEmptyErrorTextShowsABoxUnlessFlashingFromTheCommandLine)
{
    get(5, 7215, 0, nullptr, false);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, QStringLiteral("Combobox_CAN_Get"));
    EXPECT_TRUE(kivtest::promptHistory()[0].style & kiv::prompt::Critical);
    kivtest::clearPromptHistory();
    // In command-line flashing the miss leaves neither a box nor a text, so the caller gets the
    // default with no sign of the miss.
    kiv::can::canAccessPort().flashCmdMode = [] { return true; };
    get(5, 7215, 0, nullptr, false);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    EXPECT_TRUE(lastErr.isEmpty());
}

TEST_F(BaudTableTest, KnownCodes)
{
    EXPECT_TRUE(CAN_Baud_Reg_Known(0x031C));
    EXPECT_TRUE(CAN_Baud_Reg_Known(0x1D14));
    // The user-def word has a table row but does not count as a known code, in its signed or its
    // unsigned form.
    EXPECT_FALSE(CAN_Baud_Reg_Known(-30584));
    EXPECT_FALSE(CAN_Baud_Reg_Known(34952));
    EXPECT_FALSE(CAN_Baud_Reg_Known(0x1C2F));
}

TEST_F(BaudTableTest, ComboFillCarriesNumbersOrCodes)
{
    QComboBox box;
    Combobox_CAN_Fill(&box, 0);
    ASSERT_EQ(box.count(), 12);
    // The numbers do not follow the rows: row 5 carries 9 and row 7 carries 6. Use the item data,
    // not the row index, as the baud number.
    const int nrs[] = {1, 2, 3, 4, 5, 9, 10, 6, 11, 7, 8, 99};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(box.itemData(i).toInt(), nrs[i]);
    QComboBox regs;
    Combobox_CAN_Fill(&regs, 1);
    EXPECT_EQ(regs.itemData(4).toInt(), 0x031C);
    EXPECT_EQ(regs.itemText(11), QStringLiteral("user-def"));
}

TEST_F(BaudTableTest, ComboSelectMarksUnknownNumbers)
{
    QComboBox box;
    Combobox_CAN_Fill(&box, 0);
    // Starting on row 5 makes the move to row 0 visible when the number is not found.
    box.setCurrentIndex(5);
    int16_t nr = 12, mode = 0;
    int32_t user = 0;
    EXPECT_EQ(Combobox_CAN_Select(&box, nr, mode, user), -1);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_TRUE(kiv::can::baudComboMarkedNotFound(&box));
    EXPECT_EQ(box.toolTip(), QStringLiteral("Baud rate not found"));

    mode = 1;
    // In mode 1 the same unknown number selects the user-def row and clears the mark, but the
    // result is still -1.
    EXPECT_EQ(Combobox_CAN_Select(&box, nr, mode, user), -1);
    EXPECT_EQ(box.currentIndex(), 11);
    EXPECT_FALSE(kiv::can::baudComboMarkedNotFound(&box));
    EXPECT_TRUE(box.toolTip().isEmpty());

    nr = 5;
    EXPECT_EQ(Combobox_CAN_Select(&box, nr, mode, user), 4);
    EXPECT_EQ(box.currentText(), QStringLiteral("125k"));
}

TEST_F(BaudTableTest, ComboSelectOfTheUserRowHandsTheWordOverInTheTag)
{
    QComboBox box;
    Combobox_CAN_Fill(&box, 0);
    QString seen;
    // The word is in the Tag property only while the index change is signalled. A handler has to
    // read it there, because it is empty again once the select returns.
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { seen = box.property("Tag").toString(); });
    int16_t nr = 99, mode = 0;
    int32_t user = 7215;
    EXPECT_EQ(Combobox_CAN_Select(&box, nr, mode, user), 11);
    EXPECT_EQ(seen, QStringLiteral("7215"));
    EXPECT_TRUE(box.property("Tag").toString().isEmpty());
}
