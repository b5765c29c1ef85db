#include "shell/windows/child_frame.h"

#include <QLayout>
#include <QMdiArea>
#include <QScreen>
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
    makeRoomFor(frame);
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

void makeRoomFor(QMdiSubWindow* frame)
{
    QMdiArea* owner = frame->mdiArea();
    QWidget* main = owner ? owner->window() : nullptr;
    if (!main || !main->isVisible() || !frame->isVisible()
        || (main->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QSize shortBy = (frame->size() - owner->viewport()->size()).expandedTo(QSize(0, 0));
    if (shortBy.width() == 0 && shortBy.height() == 0)
        return;
    const QScreen* screen = main->screen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QRect outer = main->frameGeometry();
    // the window manager's frame around the main window stays on the screen too
    const QSize border = (outer.size() - main->size()).expandedTo(QSize(0, 0));
    const QSize most = free.size().boundedTo(main->maximumSize() + border);
    // grows along each side it is short, never past the screen's free size, never shrinks
    auto grown = [](int now, int by, int most) { return by > 0 ? std::max(now, std::min(now + by, most)) : now; };
    QRect want(outer.topLeft(), QSize(grown(outer.width(), shortBy.width(), most.width()),
                                      grown(outer.height(), shortBy.height(), most.height())));
    if (want.size() == outer.size())
        return;
    if (want.right() > free.right())
        want.moveRight(free.right());
    if (want.bottom() > free.bottom())
        want.moveBottom(free.bottom());
    if (want.left() < free.left())
        want.moveLeft(free.left());
    if (want.top() < free.top())
        want.moveTop(free.top());
    if (want.topLeft() != outer.topLeft())
        main->move(want.topLeft());
    main->resize(want.size() - border);
}

void fitShownWindowsToTheArea(QMdiArea* area)
{
    if (!area)
        return;
    for (QMdiSubWindow* frame : area->subWindowList()) {
        QWidget* w = frame->widget();
        if (!w || !frame->isVisible() || frame->isMinimized() || frame->isMaximized())
            continue;
        growToShowScrolledPages(frame, w);
        keepFrameInView(frame);
    }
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
