// The one way a window of the program opens: as a sub-window of the main window's client
// area (a QMdiArea), created by the window's own show function and handed over here:
//
//   w = new frmMyWindow; w->Form_Load();
//   kiv::windows::showChildWindow(w);
//
// Without a client area (tests, command-line runs before the main window exists) the window
// stays a window of its own. Dialogs (QDialog) are never made sub-windows: they are owned by
// ownerWindow() and stay modal over it. showWindow() of the registry hands every window it
// opened over here, so an opener that only calls show() still ends up inside the client area.
#pragma once

#include <QPoint>
#include <optional>

class QMdiArea;
class QWidget;

namespace kiv::windows {

// The client area windows open in; the main window sets it, null when there is none.
void setChildWindowArea(QMdiArea* area);
QMdiArea* childWindowArea();
// The window that owns dialogs and child windows: the client area's main window, else null.
QWidget* ownerWindow();

// Shows w inside the client area (once made a sub-window it stays one), raised and active.
// topLeft places its frame in client-area coordinates; without it the area places a new
// sub-window itself and a shown one stays where it is.
void showChildWindow(QWidget* w, std::optional<QPoint> topLeft = std::nullopt);
// Where w opens right of anchor's frame (client-area coordinates, tops aligned) when the
// client area has room there for w whole; nullopt otherwise (or without a client area).
std::optional<QPoint> besideWindow(QWidget* anchor, QWidget* w);
// Places w's frame at topLeft of the client area; a window of its own goes to the client
// area's top-left corner on the screen plus topLeft (or to topLeft without a main window).
void moveChildWindow(QWidget* w, QPoint topLeft);
// The visible top-level window named name (not a dialog) becomes a sub-window (registry).
void adoptShownWindow(const char* name);

} // namespace kiv::windows
