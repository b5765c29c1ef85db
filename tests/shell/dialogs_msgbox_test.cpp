// The system's own message box: layout plan, buttons, focus, keys, close box, check box.
#include "dialogs_driver.h"

#include "shell/dialogs/frm_msg_box.h"
#include "shell/dialogs/msg_box_layout.h"
#include "shell/dialogs/twips.h"
#include "shell/prompt/msg_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace kiv::dialogs;
using kivtest::onModal;

namespace {

// Tests the message box in three ways: planMsgBox computes a layout in twips without a window,
// real dialogs are opened by ask and worked from inside by onModal, and a batch run must open
// none. Since ask returns only when its box has closed, onModal has to be called first. Button
// numbers start at 1 in results and defaults but at 0 in btnAction and the planned rows; a result
// of 0 means the box was closed. box records a failure if the modal widget is of another type.
MsgBoxDialog* box(QWidget* w)
{
    auto* d = qobject_cast<MsgBoxDialog*>(w);
    EXPECT_NE(d, nullptr);
    return d;
}

// Fixes the title and the check box text and hands the rest to MsgCstm. The default button is a
// reference because the box writes the corrected number back, so callers have to pass a variable.
int ask(const QString& prompt, QStringList captions, int& defaultButton, int icon = 0,
        bool showCheck = false, bool checkValue = false, bool same = false)
{
    return frmMsgBox::MsgCstm(prompt, "Frage", icon, defaultButton, showCheck, checkValue,
                              "nicht mehr fragen", same, captions);
}

} // namespace

TEST(MsgBoxPlan, NarrowCaptionsGetTheLeastWidthInOneCentredRow)
{
    MsgBoxLayoutInput in;
    in.promptWidth = 1500;
    in.captionWidths = {600, 800};
    MsgBoxLayoutPlan p = planMsgBox(in);
    EXPECT_EQ(p.buttonWidths, (std::vector<int>{1200, 1200}));
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.windowWidth, kMsgBoxMinWidth);
    // Two buttons of 1200 and a gap of 120 take 2520. Of 3330 that leaves 405 on each side, and
    // the shift of 30 makes the left edge 375.
    EXPECT_EQ(p.rowLefts[0], (3330 - 2520) / 2 - 30);
    EXPECT_FALSE(p.labelWraps);
    EXPECT_EQ(p.labelLeft, 180);
}

TEST(MsgBoxPlan, RowsBreakAtTheLimitAndTheWidestRowSetsTheWidth)
{
    // Two captions of 2000 and a gap make 4120, which is under 4800; a third would make 6240, so
    // it starts a new row. The 4000 caption breaks off for the same reason, as 2720 + 120 + 4000
    // is 6840. A caption of 6000 is over the limit by itself but still gets a row, and the window
    // grows to hold it.
    struct Case {
        std::vector<int> captions;
        std::vector<std::vector<int>> rows;
        int windowWidth;
    } cases[] = {
        // limit: a quarter of 19200 = 4800
        {{2000, 2000, 2000}, {{0, 1}, {2}}, 345 + 2000 + 120 + 2000 + 345},
        {{1300, 1300, 4000}, {{0, 1}, {2}}, 345 + 4000 + 345},
        {{6000}, {{0}}, 345 + 6000 + 345},
        {{6000, 6000}, {{0}, {1}}, 345 + 6000 + 345},
    };
    for (const Case& c : cases) {
        MsgBoxLayoutInput in;
        in.promptWidth = 1000;
        in.captionWidths = c.captions;
        MsgBoxLayoutPlan p = planMsgBox(in);
        EXPECT_EQ(p.rows, c.rows) << c.captions.size();
        EXPECT_EQ(p.windowWidth, c.windowWidth);
        for (size_t r = 0; r < p.rows.size(); ++r) {
            int sum = 0;
            for (int i : p.rows[r])
                sum += p.buttonWidths[size_t(i)] + kMsgBoxButtonGap;
            // The loop adds a gap after each button, so the one behind the last button is taken
            // off again.
            int right = p.rowLefts[r] + sum - kMsgBoxButtonGap;
            // centred: equal margins but for the 30-twip shift of the design
            EXPECT_NEAR(p.rowLefts[r] + 30, p.windowWidth - right - 30, 1);
        }
    }
}

TEST(MsgBoxPlan, WideMessageWrapsInsideTheBoxOrThreeQuartersOfTheScreen)
{
    // Three quarters of 19200 would be 14400, so the limit of 10000 applies; for 9600 the three
    // quarters are 7200 and the screen sets the width.
    struct Case { int screen; bool icon; int window; } cases[] = {
        {19200, false, 10000}, {19200, true, 10000}, {9600, false, 7200},
    };
    for (const Case& c : cases) {
        MsgBoxLayoutInput in;
        in.promptWidth = 30000;
        in.hasIcon = c.icon;
        in.screenWidth = c.screen;
        in.captionWidths = {800};
        MsgBoxLayoutPlan p = planMsgBox(in);
        EXPECT_TRUE(p.labelWraps);
        EXPECT_EQ(p.windowWidth, c.window);
        // With an icon the label gets 10000 - 60 - 900 = 9040, and without one 10000 - 60 - 300 =
        // 9640.
        EXPECT_EQ(p.labelWidth, c.window - 60 - (p.labelLeft + 120));
        EXPECT_EQ(p.labelLeft, c.icon ? 780 : 180);
    }
}

TEST(MsgBoxPlan, SameButtonWidthTakesTheWidestCaptionEvenBelowTheLeast)
{
    MsgBoxLayoutInput in;
    in.captionWidths = {500, 900, 700};
    in.sameButtonWidth = true;
    // The least width of 1200 from the first plan test is not applied here: 900 is the widest
    // caption and all three take it.
    EXPECT_EQ(planMsgBox(in).buttonWidths, (std::vector<int>{900, 900, 900}));
}

struct MsgBoxWindow : kivtest::InteractivePrompt {};

TEST_F(MsgBoxWindow, ButtonPressedReturnsItsNumberAndTheCheckBoxState)
{
    onModal([](QWidget* w) {
        MsgBoxDialog* d = box(w);
        EXPECT_EQ(d->windowTitle(), "Frage");
        ASSERT_EQ(d->btnAction.size(), 3);
        EXPECT_EQ(d->btnAction[1]->text(), "Nein");
        EXPECT_TRUE(d->chkDontAsk->isVisible());
        EXPECT_TRUE(d->chkDontAsk->isChecked());
        EXPECT_EQ(d->chkDontAsk->text(), "nicht mehr fragen");
        QTest::mouseClick(d->btnAction[1], Qt::LeftButton);
    });
    int def = 1;
    // The default is button 1 but the second is clicked, so the 2 can only come from the click.
    EXPECT_EQ(ask("Weiter?", {"Ja", "Nein", "Abbrechen"}, def, 4, true, true), 2);
    EXPECT_EQ(frmMsgBox::MsgResult, 2);
    EXPECT_TRUE(frmMsgBox::MsgDontAsk);

    onModal([](QWidget* w) {
        MsgBoxDialog* d = box(w);
        // The box starts ticked, so a single click clears it and MsgDontAsk must turn false.
        QTest::mouseClick(d->chkDontAsk, Qt::LeftButton);
        QTest::mouseClick(d->btnAction[0], Qt::LeftButton);
    });
    EXPECT_EQ(ask("Weiter?", {"Ja", "Nein"}, def, 0, true, true), 1);
    EXPECT_FALSE(frmMsgBox::MsgDontAsk);
}

TEST_F(MsgBoxWindow, CloseBoxReturnsZeroAndClearsTheCheckBoxAnswer)
{
    // The check box is ticked when the window closes, yet the answer must be false, since no
    // button confirmed it.
    onModal([](QWidget* w) { w->close(); });
    int def = 2;
    EXPECT_EQ(ask("Weiter?", {"Ja", "Nein"}, def, 1, true, true), 0);
    EXPECT_EQ(frmMsgBox::MsgResult, 0);
    EXPECT_FALSE(frmMsgBox::MsgDontAsk);
}

TEST_F(MsgBoxWindow, DefaultButtonIsClampedWrittenBackAndHasTheFocus)
{
    // Numbers below 1 rise to 1 and numbers above the count fall to it, so 5 of 3 becomes 3, while
    // 2 stays.
    struct Case { int given; int count; int expected; } cases[] = {
        {0, 3, 1}, {5, 3, 3}, {2, 3, 2}, {-7, 1, 1},
    };
    for (const Case& c : cases) {
        QStringList captions;
        for (int i = 0; i < c.count; ++i)
            captions << QString("B%1").arg(i + 1);
        onModal([&](QWidget* w) {
            MsgBoxDialog* d = box(w);
            // A failed ASSERT leaves only this lambda; onModal then finds the box still open and
            // closes it, so ask returns.
            ASSERT_EQ(d->focusWidget(), d->btnAction[c.expected - 1]) << c.given;
            // Escape does nothing; Enter presses the focused button.
            QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(d->isVisible());
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        });
        int def = c.given;
        EXPECT_EQ(ask("?", captions, def), c.expected) << c.given;
        EXPECT_EQ(def, c.expected);
    }
}

TEST_F(MsgBoxWindow, ButtonSizesFollowTheCaptionsAndTheIconMovesTheRowDown)
{
    onModal([](QWidget* w) {
        MsgBoxDialog* d = box(w);
        for (QPushButton* b : d->btnAction) {
            // Both captions are short enough for the least width, so each button is 1200 twips
            // wide.
            EXPECT_EQ(b->width(), twipsToPx(1200, d));
            EXPECT_EQ(b->y(), d->btnAction[0]->y());
        }
        EXPECT_GE(d->width(), twipsToPx(3330, d));
        // one centred row
        int leftGap = d->btnAction[0]->x();
        // In Qt right() is x + width - 1, hence the extra 1 to get the real gap.
        int rightGap = d->width() - d->btnAction[1]->geometry().right() - 1;
        EXPECT_NEAR(leftGap, rightGap, 2);
        EXPECT_FALSE(d->chkDontAsk->isVisible());
        d->btnAction[0]->click();
    });
    int def = 1;
    EXPECT_EQ(ask("Kurz", {"Ja", "Nein"}, def), 1);

    onModal([](QWidget* w) {
        MsgBoxDialog* d = box(w);
        // With an icon the button row starts no higher than 900 twips; the 1 allows for rounding
        // to pixels.
        EXPECT_GE(d->btnAction[0]->y(), twipsToPx(900, d) - 1);
        EXPECT_NE(d->findChild<QLabel*>("imgIcon"), nullptr);
        d->btnAction[0]->click();
    });
    EXPECT_EQ(ask("Kurz", {"Ja", "Nein"}, def, 3), 1);

    onModal([](QWidget* w) {
        MsgBoxDialog* d = box(w);
        // The widest caption plus the width of two W sets the size, and A and B have to take it as
        // well.
        int expected = textWidthTwips("AbbrechenWW", d);
        for (QPushButton* b : d->btnAction)
            EXPECT_NEAR(b->width(), twipsToPx(expected, d), 1);
        d->btnAction[2]->click();
    });
    EXPECT_EQ(ask("Kurz", {"A", "B", "Abbrechen"}, def, 0, false, false, true), 3);
}

TEST_F(MsgBoxWindow, TenLongCaptionsBreakIntoCentredRowsInsideTheBox)
{
    QStringList captions;
    for (int i = 1; i <= 10; ++i)
        captions << QString("Eine recht lange Beschriftung Nummer %1").arg(i);
    onModal([](QWidget* w) {
        MsgBoxDialog* d = box(w);
        ASSERT_EQ(d->btnAction.size(), 10);
        // Buttons with the same y form a row. They are added in button order, so the first and
        // last of a row are its outer edges.
        QMap<int, QList<QPushButton*>> rows;
        for (QPushButton* b : d->btnAction) {
            EXPECT_TRUE(b->isVisible());
            EXPECT_GE(b->x(), 0);
            EXPECT_LE(b->geometry().right(), d->width());
            rows[b->y()] << b;
        }
        EXPECT_GT(rows.size(), 1);
        for (const auto& row : rows) {
            int leftGap = row.front()->x();
            int rightGap = d->width() - row.back()->geometry().right() - 1;
            EXPECT_NEAR(leftGap, rightGap, 2);
        }
        d->btnAction[9]->click();
    });
    int def = 10;
    // Numbering runs on across the rows, so the last button gives 10 whatever row it is in.
    EXPECT_EQ(ask("Welche?", captions, def), 10);
}

TEST_F(MsgBoxWindow, MessageWiderThanTheScreenWrapsAndButtonsMoveBelowIt)
{
    QString word = "Wort ";
    QString prompt = word.repeated(600);
    onModal([](QWidget* w) {
        MsgBoxDialog* d = box(w);
        int screen = d->screen()->availableGeometry().width();
        EXPECT_TRUE(d->lblMsg->wordWrap());
        // The larger of the two limits is taken as the bound, so the check holds on small and
        // large screens.
        EXPECT_LE(d->width(), std::max(twipsToPx(10000, d), screen * 3 / 4) + 2);
        // More than three text lines in height shows that the label really grew with the wrapped
        // text.
        EXPECT_GT(d->lblMsg->height(), 3 * d->fontMetrics().height());
        EXPECT_GT(d->btnAction[0]->y(), d->lblMsg->geometry().bottom());
        d->btnAction[0]->click();
    });
    int def = 1;
    EXPECT_EQ(ask(prompt, {"OK"}, def), 1);
}

TEST_F(MsgBoxWindow, BoxAskedFromATimerLeavesTheOpenBoxIntact)
{
    int inner = -1;
    onModal([&](QWidget* w) {
        // A guarded pointer, because the second box runs an event loop in which the first could be
        // destroyed; it is checked before use.
        QPointer<MsgBoxDialog> outer = box(w);
        // This timer can fire only once the next ask runs an event loop, and by then the second
        // box is the active modal one.
        onModal([](QWidget* w2) { box(w2)->btnAction[1]->click(); });
        int def = 1;
        inner = ask("Zweite", {"X", "Y"}, def);
        ASSERT_TRUE(outer);
        EXPECT_TRUE(outer->isVisible());
        EXPECT_EQ(outer->lblMsg->text(), "Erste");
        ASSERT_EQ(outer->btnAction.size(), 3);
        outer->btnAction[2]->click();
    });
    int def = 1;
    EXPECT_EQ(ask("Erste", {"A", "B", "C"}, def), 3);
    EXPECT_EQ(inner, 2);
    // The inner box had set MsgResult to 2, but the outer one closes last and leaves its own 3.
    EXPECT_EQ(frmMsgBox::MsgResult, 3);
}

TEST_F(MsgBoxWindow, FixedSetsAndNoCaptionsStillGiveButtons)
{
    EXPECT_EQ(frmMsgBox::buttonSet(3), (QStringList{"Yes", "No", "Cancel"}));
    EXPECT_EQ(frmMsgBox::buttonSet(9), (QStringList{"Ok"}));
    onModal([](QWidget* w) {
        MsgBoxDialog* d = box(w);
        ASSERT_EQ(d->btnAction.size(), 2);
        EXPECT_EQ(d->btnAction[1]->text(), "Cancel");
        EXPECT_EQ(d->windowTitle(), "KIV_Tevarin");
        EXPECT_EQ(d->chkDontAsk->text(), "Don't ask me again");
        d->btnAction[1]->click();
    });
    // Set 5 gives two buttons with Cancel second, so clicking that one returns 2.
    EXPECT_EQ(frmMsgBox::Msg("Retry?", 5, "", 1, 1, true, false), 2);
    onModal([](QWidget* w) {
        MsgBoxDialog* d = box(w);
        ASSERT_EQ(d->btnAction.size(), 1);
        d->btnAction[0]->click();
    });
    int def = 3;
    // An empty caption list still gives one button, or the box could not be answered, and the
    // default 3 is brought down to 1.
    EXPECT_EQ(ask("?", {}, def), 1);
    EXPECT_EQ(def, 1);
}

TEST(MsgBoxBatch, NoWindowOpensAndTheDefaultButtonAnswers)
{
    QStringList sunk;
    kiv::prompt::clearScriptedHandler();
    kiv::prompt::installDialogs();
    // With the predicate true, prompts are answered by their default and their text goes to the
    // sink.
    kiv::prompt::setBatchPredicate([] { return true; });
    kiv::prompt::setBatchSink([&](const QString& t) { sunk << t; });
    bool opened = false;
    // Only watches for a window: it gives up after 200 ms and would set opened if a box appeared.
    onModal([&](QWidget* w) {
        opened = true;
        w->close();
    }, 200);
    int def = 7;
    // The default 7 is brought down to the second of two buttons, and the check value passed in
    // comes back as the answer.
    EXPECT_EQ(ask("Weiter?", {"Ja", "Nein"}, def, 4, true, true), 2);
    EXPECT_TRUE(frmMsgBox::MsgDontAsk);
    // Longer than the 200 ms of the watcher, so its timer has stopped before opened is checked and
    // goes out of scope.
    QTest::qWait(250);
    EXPECT_FALSE(opened);
    ASSERT_EQ(sunk.size(), 1);
    EXPECT_TRUE(sunk[0].contains("Weiter?"));
    kiv::prompt::setBatchPredicate(nullptr);
    // The sink refers to the local list, so it must be gone before the test returns.
    kiv::prompt::setBatchSink(nullptr);
    kiv::prompt::setInteractiveHandler(nullptr);
}
