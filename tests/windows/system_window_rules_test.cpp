// The rules of the system window's small controls, without a window: digit boxes, the
// activity bar, the baud list's user row and its click handler against a recording port.
#include "windows/system/frm_system_rules.h"

#include "can/can_bittiming.h"

#include "can/can_baud_table.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kiv::flasher;

namespace {

// Boxes are counted from the lowest digit, so the top box is 2 for an 11-bit identifier (3+4+4
// bits) and 7 for a 29-bit one (1+7*4 bits). That is why the top digit ends at 7 or at 1.
TEST(SystemWindowRules, DigitBoxKeepsHexDigitsAndTheTopDigitInRange)
{
    struct Case {
        const char* text;
        int box;
        bool extended;
        const char* kept;
    };
    // A digit above the range is clamped, not masked: "2" in box 7 becomes 1, where a mask with 1
    // would give 0. Of two characters the last one stays ("0a" gives A), text that is no hex digit
    // falls back to 0, and X passes even in a top box.
    const Case cases[] = {
        {"9", 2, false, "7"}, {"7", 2, false, "7"}, {"9", 1, false, "9"}, {"2", 7, true, "1"},
        {"1", 7, true, "1"},  {"F", 6, true, "F"},  {"x", 0, false, "X"}, {"X", 2, false, "X"},
        {"0a", 0, false, "A"}, {"a", 3, true, "A"}, {"G", 1, false, "0"}, {"", 1, false, "0"},
        {"f", 2, false, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digitBoxText(QString::fromLatin1(c.text), c.box, c.extended), QString::fromLatin1(c.kept))
            << c.text << " box " << c.box;
}

// The key filter knows neither the box nor the frame format, so 9 passes here even though
// digitBoxText would lower it to 7 in a top box. Its result is empty when the key is to be
// ignored.
TEST(SystemWindowRules, OnlyHexDigitsAndXReplaceTheBox)
{
    EXPECT_EQ(digitBoxKey(QStringLiteral("a")), QChar('A'));
    EXPECT_EQ(digitBoxKey(QStringLiteral("x")), QChar('X'));
    EXPECT_EQ(digitBoxKey(QStringLiteral("9")), QChar('9'));
    // A wrong key gives no value at all, unlike digitBoxText, which turns the same letter into 0.
    EXPECT_FALSE(digitBoxKey(QStringLiteral("g")));
    EXPECT_FALSE(digitBoxKey(QString()));
    EXPECT_FALSE(digitBoxKey(QStringLiteral("\b")));
}

// The level is fed back into nextBlinkLevel, so the caller has to keep it between steps. 51 steps
// of 10 make one full round from 0 to 510.
TEST(SystemWindowRules, ActivityBarRunsFiftyOneStepsFromRedToDarkAndBack)
{
    int level = 0;
    QList<int> reds;
    for (int i = 0; i < 51; ++i) {
        level = nextBlinkLevel(level);
        reds << blinkRed(level);
    }
    // The expected reds fit the distance of the level from 256: level 10 gives 246 and level 510
    // gives 254.
    EXPECT_EQ(reds.first(), 246);
    EXPECT_EQ(reds.last(), 254);
    // The darkest value is 4 and not 0 because steps of ten jump over 256: level 250 gives 6,
    // level 260 gives 4.
    EXPECT_EQ(*std::min_element(reds.begin(), reds.end()), 4);
    // The restart goes to 10 and not to 0, so each later round has the same 51 levels as the
    // first.
    EXPECT_EQ(nextBlinkLevel(level), 10) << "after 510 it starts again";
}

TEST(SystemWindowRules, UserRowShowsItsCodeAndUnknownCodesLandOnIt)
{
    EXPECT_EQ(userBaudRowText(0x011C), QStringLiteral("user-def [011Ch]"));
    // A code with the top bit set may arrive as a negative 16-bit number. -30584 + 65536 = 34952,
    // which is 8888h, so the row text has to use the low 16 bits.
    EXPECT_EQ(userBaudRowText(-30584), QStringLiteral("user-def [8888h]"));
    // Read as SJA1000 timing bytes at 16 MHz: 01h divides by 2*2, 1Ch makes 1+13+2 = 16 quanta per
    // bit, and 16 MHz / 4 / 16 = 250k.
    EXPECT_EQ(userBaudToolTip(0x011C), QStringLiteral("250k"));
    // 4Bh divides by 2*12 and 14h makes 8 quanta, so 16 MHz / 24 / 8 = 83.33k. The text is built
    // with kBaudText so that the rounding of the fraction is the same on both sides.
    EXPECT_EQ(userBaudToolTip(0x4B14), kiv::can::kBaudText(83.33) + QStringLiteral("k"));
    CAN_Baud_Table_Init();
    // Each fixed row must be found again by its own code. This also fails if two rows share a
    // code, because the lookup could return just one of them.
    for (int row = 0; row < kCanBaudUserRow; ++row)
        EXPECT_EQ(baudRowOfCode(gCanBaudTable[size_t(row)].Reg), row);
    EXPECT_EQ(baudRowOfCode(0x0123), kCanBaudUserRow);
    // The marker stored in the user row is no rate of its own and must not hit a fixed row.
    EXPECT_EQ(baudRowOfCode(kCanBaudUserMarker), kCanBaudUserRow);
}

// The first call meets the three conditions together; each call after it breaks exactly one, so a
// failure points at the condition that is no longer checked.
TEST(SystemWindowRules, ReflashGroupNeedsAPathTheNewGenerationAndNothingRunning)
{
    EXPECT_TRUE(reflashGroupEnabled(true, QStringLiteral("a.s19"), 0));
    EXPECT_FALSE(reflashGroupEnabled(false, QStringLiteral("a.s19"), 0));
    EXPECT_FALSE(reflashGroupEnabled(true, QString(), 0));
    EXPECT_FALSE(reflashGroupEnabled(true, QStringLiteral("a.s19"), 1));
}

TEST(SystemWindowRules, TooltipRowIsCountedFromTheTopRow)
{
    EXPECT_EQ(rowUnderMouse(0, 5, 16), 0);
    // Row 3 is at the top and 33 / 16 = 2 full rows lie above the mouse, so the row is 3 + 2 = 5.
    EXPECT_EQ(rowUnderMouse(3, 33, 16), 5);
    EXPECT_TRUE(rowNeedsToolTip(200, 160));
    // Being 30 above the second value is not enough for a tooltip, being 40 above it is; the limit
    // lies between them.
    EXPECT_FALSE(rowNeedsToolTip(190, 160));
}

TEST(SystemWindowRules, OldGenerationInstructionsHaveTheirFrameAndTexts)
{
    // The language has to be set first, since the expected lines are compared with texts looked up
    // by number in the current language.
    kivtest::profiles::language(1);
    const QStringList lines = oldGenerationInstructions().split(QStringLiteral("\r\n"));
    // Sixteen line ends split the text into 17 parts. The check is fatal because the fixed indexes
    // below would run past a shorter list.
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[2], QStringLiteral("       *  HCS08_FLASHER    *"));
    EXPECT_EQ(lines[6], LNG_Get_Text(1796));
    EXPECT_EQ(lines[10], LNG_Get_Text(1797));
    EXPECT_EQ(lines[13], LNG_Get_Text(1795));
    EXPECT_EQ(lines[16], QString()) << "CR LF after the last line";
}

// A recording port over a baud list of the table's codes.
struct FakeList {
    int row = 4;
    QString tag;
    QString userText, toolTip;
    bool open = true;
    int16_t changeResult = 0;
    std::optional<int32_t> manual;   // none: the prompt is cancelled
    // The order of the port calls is part of what is tested, so they are logged in one list.
    QStringList calls;
    // The callbacks capture this, so the list must outlive the port and must not be moved while
    // the port is in use.
    BaudClickPort port()
    {
        CAN_Baud_Table_Init();
        BaudClickPort p;
        p.tag = [this] { return tag; };
        // The code is read from the current row at each call, so it changes after
        // selectRowQuietly.
        p.selectedCode = [this] { return gCanBaudTable[size_t(row)].Reg; };
        p.askManualCode = [this](int32_t& code) {
            calls << QStringLiteral("ask");
            if (manual)
                code = *manual;
            return manual.has_value();
        };
        p.selectRowQuietly = [this](int r) {
            calls << QStringLiteral("quiet %1").arg(r);
            row = r;
        };
        // Row text and tooltip are kept outside the call log; the expected lists therefore need
        // not mention them.
        p.setUserRowText = [this](const QString& t) { userText = t; };
        p.setToolTip = [this](const QString& t) { toolTip = t; };
        p.adapterOpen = [this] { return open; };
        p.changeBaud = [this](int32_t code, QString& err) {
            // The code is logged in hex without padding, so 284 appears as 11c.
            calls << QStringLiteral("change %1").arg(code, 0, 16);
            if (changeResult)
                err = QStringLiteral("refused");
            return changeResult;
        };
        p.showError = [this](const QString& t) { calls << QStringLiteral("error ") + t; };
        p.save = [this](const QString& key) { calls << QStringLiteral("save ") + key; };
        return p;
    }
};

struct ClickCase {
    const char* name;
    // fromRow only supplies the code in effect before the click. The list already stands on toRow
    // when the handler runs, as it does after a real click.
    int fromRow, toRow;
    QString tag;
    bool open;
    int16_t changeResult;
    std::optional<int32_t> manual;
    int32_t code, user;          // gPeakBaudRate and gPeakBaudRateUser afterwards
    int rowAfter;
    QStringList calls;
};

TEST(SystemWindowRules, BaudClickSwitchesSavesOrBringsTheFormerRowBack)
{
    CAN_Baud_Table_Init();
    auto reg = [](int row) { return gCanBaudTable[size_t(row)].Reg; };
    const int u = kCanBaudUserRow;
    // The table has to be filled before this array is built, because reg() is evaluated here. In
    // the refused case the list stands on row 3, the change returns 2, the error is shown and row
    // 4 is selected quietly; both globals keep their values. With X in the tag the handler makes
    // no recorded port call.
    const ClickCase cases[] = {
        {"program selection with the tag", 4, 3, QStringLiteral("X"), true, 0, {}, reg(4), 0x55, 3, {}},
        {"accepted", 4, 3, {}, true, 0, {}, reg(3), 0x55, 3,
         {QStringLiteral("change %1").arg(reg(3), 0, 16), QStringLiteral("save PeakBaudRate")}},
        {"refused", 4, 3, {}, true, 2, {}, reg(4), 0x55, 4,
         {QStringLiteral("change %1").arg(reg(3), 0, 16), QStringLiteral("error refused"), QStringLiteral("quiet 4")}},
        {"adapter closed", 4, 2, {}, false, 0, {}, reg(2), 0x55, 2, {QStringLiteral("save PeakBaudRate")}},
        {"user row, code in the tag", 4, u, QStringLiteral("284"), true, 0, {}, 284, 284, u,
         {QStringLiteral("change 11c"), QStringLiteral("save PeakBaudRateUser"), QStringLiteral("save PeakBaudRate")}},
        {"user row, entered", 4, u, {}, true, 0, 0x011C, 0x011C, 0x011C, u,
         {QStringLiteral("ask"), QStringLiteral("change 11c"), QStringLiteral("save PeakBaudRateUser"),
          QStringLiteral("save PeakBaudRate")}},
        {"user row, cancelled", 4, u, {}, true, 0, {}, reg(4), 0x55, 4, {QStringLiteral("ask"), QStringLiteral("quiet 4")}},
        {"user row, refused", 4, u, {}, true, 2, 0x011C, reg(4), 0x55, 4,
         {QStringLiteral("ask"), QStringLiteral("change 11c"), QStringLiteral("error refused"), QStringLiteral("quiet 4")}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        gPeakBaudRate = reg(c.fromRow);
        // 0x55 is a value no case enters, so finding it afterwards proves that the user code was
        // left alone.
        gPeakBaudRateUser = 0x55;
        FakeList list;
        list.row = c.toRow;
        list.tag = c.tag;
        list.open = c.open;
        list.changeResult = c.changeResult;
        list.manual = c.manual;
        baudListClick(list.port());
        EXPECT_EQ(gPeakBaudRate, c.code);
        // A refused user code must not stay behind as the user rate: it is stored together with
        // the new rate or not at all.
        EXPECT_EQ(gPeakBaudRateUser, c.user);
        EXPECT_EQ(list.row, c.rowAfter);
        EXPECT_EQ(list.calls, c.calls);
        if (c.rowAfter == u)
            EXPECT_EQ(list.userText, userBaudRowText(c.user));
    }
}

} // namespace
