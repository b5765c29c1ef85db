#include "shell/windows/child_frame.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kiv::windows {

QMdiSubWindow* childFrame(QWidget* w)
{
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

QSize frameExtra(QMdiSubWindow* frame, QWidget* w)
{
    if (frame->layout())
        frame->layout()->activate();
    // the border and title bar are the frame's contents margins
    const QSize inner = frame->contentsRect().size();
    const QSize extra = frame->size() - (inner.isValid() && !inner.isEmpty() ? inner : w->size());
    return extra.isValid() ? extra : QSize(0, 0);
}

void resizeChildWindow(QWidget* w, QSize size)
{
    if (!w)
        return;
    if (QMdiSubWindow* frame = childFrame(w)) {
        frame->resize(size + frameExtra(frame, w));
        return;
    }
    w->resize(size);
}

// A window that opens is seen whole when the client area has room for it: a frame that
// passes the area's right or bottom edge moves left or up, as far as its left and top edge
// stay in the area; one larger than the area keeps its top-left corner in view.
void keepFrameInView(QMdiSubWindow* frame)
{
    QMdiArea* owner = frame->mdiArea();
    if (!owner)
        return;
    const QRect view = owner->viewport()->rect();
    QRect g = frame->geometry();
    if (g.right() > view.right())
        g.moveRight(view.right());
    if (g.bottom() > view.bottom())
        g.moveBottom(view.bottom());
    if (g.left() < view.left())
        g.moveLeft(view.left());
    if (g.top() < view.top())
        g.moveTop(view.top());
    if (g.topLeft() != frame->pos())
        frame->move(g.topLeft());
}

} // namespace kiv::windows
