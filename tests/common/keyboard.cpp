/*
 * Finds the native window of a widget's top-level window and sends QTest mouse and key events
 * there, so that Qt itself picks the control that receives them. Keys therefore need the focus set
 * beforehand, which typeIntoCombo does with a click. Without a native window nothing is sent.
 */
#include "tests/common/keyboard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace kivtest {

namespace {

QWindow* nativeOf(QWidget* w)
{
    QWidget* top = w->window();
    // winId() forces the creation of a native window that does not exist yet.
    if (!top->windowHandle())
        top->winId();
    return top->windowHandle();
}

} // namespace

void clickOnWindowAt(QWidget* w, const QPoint* at)
{
    // The wait below runs the event loop, in which w may be deleted.
    QPointer<QWidget> guard(w);
    QTest::qWait(10);
    if (!guard)
        return;
    QWindow* native = nativeOf(w);
    if (!native)
        return;
    const QPoint local = at ? *at : w->rect().center();
    const QPoint p = native->mapFromGlobal(w->mapToGlobal(local));
    QTest::mouseMove(native, p);
    QTest::mouseClick(native, Qt::LeftButton, {}, p);
    QTest::qWait(10);
}

void pressOnWindow(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods)
{
    QWindow* native = nativeOf(w);
    if (!native)
        return;
    // In Qt, Key_Enter is the Enter key of the keypad; the main one is Key_Return.
    if (key == Qt::Key_Enter)
        mods |= Qt::KeypadModifier;
    QTest::keyClick(native, key, mods);
}

void typeOnWindow(QWidget* w, const QString& text)
{
    QWindow* native = nativeOf(w);
    if (!native)
        return;
    for (const QChar c : text) {
        // Qt's key codes for A to Z, 0 to 9 and the space equal the upper-case character codes:
        // 'a' gives Key_A (0x41) with the text "a". Other characters go out as Key_unknown and are
        // carried by their text alone.
        const QChar up = c.toUpper();
        Qt::Key key = Qt::Key_unknown;
        if ((up >= QLatin1Char('A') && up <= QLatin1Char('Z')) || (up >= QLatin1Char('0') && up <= QLatin1Char('9')) ||
            c == QLatin1Char(' '))
            key = Qt::Key(up.unicode());
        const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Click, native, key, QString(c), mods);
    }
}

void typeIntoCombo(QComboBox* combo, const QString& text)
{
    // the editor's left part: the arrow on the right would open the list
    QLineEdit* editor = combo->lineEdit();
    QWidget* target = editor ? static_cast<QWidget*>(editor) : combo;
    const QPoint at(std::min(8, target->width() / 2), target->height() / 2);
    clickOnWindowAt(target, &at);
    // End comes first so that Shift+Home selects the whole text wherever the click put the cursor.
    pressOnWindow(combo, Qt::Key_End);
    pressOnWindow(combo, Qt::Key_Home, Qt::ShiftModifier);
    pressOnWindow(combo, Qt::Key_Delete);
    typeOnWindow(combo, text);
}

} // namespace kivtest
