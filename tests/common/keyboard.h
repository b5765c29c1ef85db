// Key strokes and clicks as a user gives them: delivered to the top-level window's native
// window, which routes them to the focused control as the window system would.
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

class QComboBox;
class QWidget;

namespace kivtest {

// A left click at the point (default: the centre) of w, sent to its top-level window.
void clickOnWindowAt(QWidget* w, const QPoint* at = nullptr);
// One key pressed and released on the focused window of w (keypad keys with the keypad modifier).
void pressOnWindow(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Text typed on the focused window of w, one key per character.
void typeOnWindow(QWidget* w, const QString& text);
// Clicks into the editor of an editable combo box, selects what it holds and types text.
void typeIntoCombo(QComboBox* combo, const QString& text);

} // namespace kivtest
