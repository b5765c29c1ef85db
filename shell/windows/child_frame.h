// The sub-window frame around a window of the client area: finding it and sizing it.
#pragma once

#include <QSize>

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
void keepFrameInView(QMdiSubWindow* frame);
// A window whose scroll area hides part of its page grows by that part, as far as the client
// area has room: it opens as large as its contents where it can.
void growToShowScrolledPages(QMdiSubWindow* frame, QWidget* w);

} // namespace kiv::windows
