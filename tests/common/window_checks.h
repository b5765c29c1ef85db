// Checks of a shown window as a user meets it: where its controls lie, whether their texts
// fit, and whether a mouse click at a control's centre reaches that control's handler.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAbstractButton;
class QTableView;
class QWidget;

namespace kivtest {

// Two sibling controls meant to lie on each other, by object name (either order).
struct IntendedOverlap {
    const char* first;
    const char* second;
    const char* reason;
};

// The visible controls of window, as the checks walk them (parts of composite controls
// such as a combo box's editor or a table's scroll bars are not controls of their own).
std::vector<QWidget*> visibleControls(QWidget* window);

// One line per fault: a control outside the window's client area, two visible siblings
// lying on each other (unless listed), a caption wider than its control, a control smaller
// than its minimum size hint.
QStringList geometryFaults(QWidget* window, const std::vector<IntendedOverlap>& intended = {});

// One line per visible column of the table narrower than its caption (each line of it; where
// the header wraps its captions, each word) or than the text of one of its cells, measured
// with the header's and the cell's font and the margins the style draws them with.
QStringList cutColumns(QTableView* view);

// A control's path below its window ("Frame4/cdModulname", or the class and index).
QString controlPath(const QWidget* w, const QWidget* window);

// The enabled, visible push and option buttons of window.
std::vector<QAbstractButton*> clickableButtons(QWidget* window);

// The number of handlers connected to the button's click signals (clicked, toggled, pressed,
// released).
int clickHandlers(QAbstractButton* b);

// Scrolls the client area and any scroll area the control is on until it shows, as a user
// does before clicking it.
void bringIntoView(QWidget* w);

// The part of w a user sees, in w's own coordinates: w cut by every widget it lies in (a
// scroll area's viewport, the client area, the window) and by the screen.
QRect visiblePart(QWidget* w);

// A left click at the button's centre (brought into view first), sent to the top-level window's native window at the
// point mapped from the button, so that the window routes it as the window system would.
struct PressReach {
    bool onButton = false;   // the press was delivered to the button itself
    QString reached;         // the widget it was delivered to ("" for none)
};
PressReach clickAtCentre(QAbstractButton* b);

} // namespace kivtest
