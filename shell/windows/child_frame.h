// The sub-window frame around a window of the client area: finding it and sizing it.
#pragma once

#include <QSize>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kiv::windows {

// The sub-window frame holding w, or null.
QMdiSubWindow* childFrame(QWidget* w);
// The frame's extra size around its contents w (border and title bar).
QSize frameExtra(QMdiSubWindow* frame, QWidget* w);
// Gives w's contents the size; its frame follows.
void resizeChildWindow(QWidget* w, QSize size);
// A frame that passes the client area's right or bottom edge moves left or up, as far as its
// left and top edge stay in the area; one larger than the area keeps its top-left corner in view.
// A frame larger than the area first makes room for itself (makeRoomFor).
void keepFrameInView(QMdiSubWindow* frame);
// The main window grows, within the free part of its screen, until its client area holds the
// frame whole; it moves left or up where it would pass the screen's edge. A maximised,
// full-screen, minimised or hidden main window keeps its size.
void makeRoomFor(QMdiSubWindow* frame);
// Every shown window of the client area after the area grew: each grows to its whole size as
// far as the area now has room, and stays whole in view.
void fitShownWindowsToTheArea(QMdiArea* area);
// A window whose scroll area hides part of its page grows by that part, as far as the client
// area has room: it opens as large as its contents where it can.
void growToShowScrolledPages(QMdiSubWindow* frame, QWidget* w);

} // namespace kiv::windows
