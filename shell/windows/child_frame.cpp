#include "shell/windows/child_frame.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <algorithm>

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

// A window whose scroll area hides part of its page opens larger by that part, as far as the
// client area has room: it opens as large as its contents where it can.
void growToShowScrolledPages(QMdiSubWindow* frame, QWidget* w)
{
    QMdiArea* owner = frame->mdiArea();
    if (!owner)
        return;
    QSize hidden(0, 0);
    for (QScrollArea* sa : w->findChildren<QScrollArea*>()) {
        if (!sa->isVisible() || !sa->widget())
            continue;
        const QSize page = sa->widget()->size();
        const QSize seen = sa->viewport()->size();
        hidden = hidden.expandedTo(page - seen);
    }
    if (hidden.width() <= 0 && hidden.height() <= 0)
        return;
    const QSize room = owner->viewport()->size() - (frame->size() - w->size());
    QSize want = w->size();
    if (hidden.width() > 0)
        want.setWidth(std::min(want.width() + hidden.width(), std::max(want.width(), room.width())));
    if (hidden.height() > 0)
        want.setHeight(std::min(want.height() + hidden.height(), std::max(want.height(), room.height())));
    if (want != w->size())
        resizeChildWindow(w, want.boundedTo(w->maximumSize()));
}

} // namespace kiv::windows
