// The hidden-text prompt and the plain input and message boxes shown for real.
#include "dialogs_driver.h"

#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/frm_password.h"
#include "shell/dialogs/twips.h"
#include "shell/prompt/password_prompt.h"
#include "shell/texts/lng.h"
#include "tests/common/shell_recorders.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using kiv::dialogs::PasswordDialog;
using kivtest::onModal;

namespace {
// Drives the password prompt, the plain input box and the message box as real modal windows, and
// checks the translation of file dialog filters as a plain function. A test first hands onModal a
// callback that acts on the window, then makes the call that opens it. That call returns once the
// callback has closed the window, so its result and output text are checked last. The callback has
// to end the dialog in each path, otherwise the test would hang in the modal call.
PasswordDialog* prompt(QWidget* w)
{
    auto* d = qobject_cast<PasswordDialog*>(w);
    EXPECT_NE(d, nullptr);
    return d;
}
} // namespace

struct PasswordWindow : kivtest::InteractivePrompt {};

TEST_F(PasswordWindow, OutcomesOfTypingConfirmingCancellingAndClosing)
{
    enum class Act { Enter, OkEmpty, CancelAfterTyping, CloseBox, EscapeThenOk };
    // Code 0 means confirmed and 4 means cancelled. A cancelled prompt must leave the caller's
    // text alone, so those rows expect the preset word back.
    struct Case { Act act; int code; QString answer; } cases[] = {
        {Act::Enter, 0, "4711"},
        {Act::OkEmpty, 0, ""},
        {Act::CancelAfterTyping, 4, "unchanged"},
        {Act::CloseBox, 4, "unchanged"},
        {Act::EscapeThenOk, 0, "x"},
    };
    for (const Case& c : cases) {
        onModal([&](QWidget* w) {
            PasswordDialog* d = prompt(w);
            // The field has the focus as soon as the prompt opens, so a user can type without
            // clicking first.
            EXPECT_EQ(d->focusWidget(), d->tbInput);
            switch (c.act) {
            case Act::Enter:
                QTest::keyClicks(d->tbInput, "4711");
                QTest::keyClick(d->tbInput, Qt::Key_Return);
                break;
            // Confirming an empty field is a valid answer: code 0 and an empty text, which differs
            // from a cancel only by the code and the overwritten answer.
            case Act::OkEmpty:
                QTest::mouseClick(d->cdOK, Qt::LeftButton);
                break;
            case Act::CancelAfterTyping:
                QTest::keyClicks(d->tbInput, "geheim");
                QTest::mouseClick(d->cdCancel, Qt::LeftButton);
                break;
            case Act::CloseBox:
                d->close();
                break;
            // Escape neither closes the prompt nor clears the field. The x typed before it is
            // still there when OK is clicked, so the row expects code 0 and "x".
            case Act::EscapeThenOk:
                QTest::keyClicks(d->tbInput, "x");
                QTest::keyClick(d->tbInput, Qt::Key_Escape);
                EXPECT_TRUE(d->isVisible());
                d->cdOK->click();
                break;
            }
        });
        // Set again for each case, because a confirmed case before it has overwritten the text.
        QString answer = "unchanged";
        EXPECT_EQ(frmPassword::ShowMe("Code?", "Expertenmodus", "", answer), c.code) << int(c.act);
        EXPECT_EQ(answer, c.answer) << int(c.act);
    }
}

TEST_F(PasswordWindow, TypedTextIsStarredAndCaptionsComeFromTheTextTable)
{
    onModal([](QWidget* w) {
        PasswordDialog* d = prompt(w);
        EXPECT_EQ(d->windowTitle(), "");
        EXPECT_EQ(d->cdOK->text(), LNG_Get_Text(1603));
        EXPECT_EQ(d->cdCancel->text(), LNG_Get_Text(1602));
        EXPECT_EQ(d->tbInput->text(), "vorgabe");
        EXPECT_EQ(d->tbInput->echoMode(), QLineEdit::Password);
        // The hint is asked with the field itself as the widget, as a style can answer differently
        // for each widget.
        EXPECT_EQ(d->tbInput->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, d->tbInput), '*');
        EXPECT_TRUE(d->lbPrompt->wordWrap());
        // The label must stay within 3855 twips converted for this dialog, with one pixel of
        // slack. The prompt text below is 17 characters repeated 20 times, 340 in all, so it has
        // to wrap to fit.
        EXPECT_LE(d->lbPrompt->width(), kiv::dialogs::twipsToPx(3855, d) + 1);
        d->cdCancel->click();
    });
    QString answer;
    QString lines = QString("Eine lange Zeile ").repeated(20);
    EXPECT_EQ(frmPassword::ShowMe(lines, "", "vorgabe", answer), 4);
}

TEST(PasswordBatch, CancelsWithoutAWindow)
{
    // No scripted handler may be left over, and the real dialogs are installed, so it is the batch
    // predicate that keeps the window from opening.
    kiv::prompt::clearScriptedHandler();
    kiv::prompt::installDialogs();
    kiv::prompt::setBatchPredicate([] { return true; });
    kiv::prompt::setBatchSink([](const QString&) {});
    bool opened = false;
    onModal([&](QWidget* w) { opened = true; w->close(); }, 200);
    QString answer = "alt";
    EXPECT_EQ(frmPassword::ShowMe("Code?", "", "", answer), 4);
    EXPECT_EQ(answer, "alt");
    // Runs the event loop for 250 ms, longer than the 200 given to onModal, so a late window would
    // still set the flag. It also keeps the captured local alive meanwhile.
    QTest::qWait(250);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(kivtest::promptHistory().back().password);
    // Predicate, sink and handler are process-wide. Left in place, they would make later prompts
    // cancel as in a batch run.
    kiv::prompt::setBatchPredicate(nullptr);
    kiv::prompt::setBatchSink(nullptr);
    kiv::prompt::setInteractiveHandler(nullptr);
}

struct PlainBoxes : kivtest::InteractivePrompt {};

TEST_F(PlainBoxes, InputBoxTellsCancelledFromConfirmedEmpty)
{
    onModal([](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->textValue(), "7");
        EXPECT_EQ(d->windowTitle(), "KIV_Tevarin");
        d->setTextValue("");
        d->accept();
    });
    auto empty = kiv::prompt::inputBox("Version?", "", "7");
    // An empty optional stands for cancel and an optional holding an empty string for a confirmed
    // empty field, so both levels are checked.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());

    onModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(kiv::prompt::inputBox("Version?", "T", "7").has_value());
}

TEST_F(PlainBoxes, MessageBoxButtonsDefaultAndTitle)
{
    using namespace kiv::prompt;
    onModal([](QWidget* w) {
        auto* b = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->windowTitle(), "mZNR_Click");
        EXPECT_EQ(b->icon(), QMessageBox::Critical);
        EXPECT_EQ(b->defaultButton(), b->button(QMessageBox::No));
        // Clicks the button that is not the default, so the Yes returned below comes from the
        // click and not from the default.
        b->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(msgBox("Sicher?", YesNo | Critical | DefaultButton2, "mZNR_Click"), Yes);

    onModal([](QWidget* w) {
        auto* b = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->defaultButton(), b->button(QMessageBox::Cancel));
        // Return triggers the default button. With the second of Retry and Cancel as default, the
        // call gives Cancel.
        QTest::keyClick(b, Qt::Key_Return);
    });
    EXPECT_EQ(msgBox("Nochmal?", RetryCancel | DefaultButton2), Cancel);
}

TEST(FileDialogs, VisualBasicFiltersBecomeQtFilters)
{
    // A name that already shows its pattern is taken as it is, while "graph_code.c" gets " (*.c)"
    // appended. Names and patterns alternate between the bars, blanks around a bar are dropped,
    // and several pairs are joined with ";;".
    EXPECT_EQ(kiv::dialogs::qtNameFilter("MDB-Datei (*.mdb) | *.mdb"), "MDB-Datei (*.mdb)");
    EXPECT_EQ(kiv::dialogs::qtNameFilter("graph_code.c | *.c"), "graph_code.c (*.c)");
    EXPECT_EQ(kiv::dialogs::qtNameFilter("A | *.a|B (*.b)|*.b"), "A (*.a);;B (*.b)");
}
