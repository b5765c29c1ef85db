#include "shell/windows/child_frame.h"

#include <QLayout>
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

} // namespace kiv::windows
