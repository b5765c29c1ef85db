#include "shell/windows/child_windows.h"

#include "shell/windows/child_frame.h"
#include "shell/windows/window_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

namespace kiv::windows {
namespace {

QPointer<QMdiArea>& area()
{
    static QPointer<QMdiArea> a;
    return a;
}

// Hides the frame when its window was closed from inside (close() on the widget).
class FrameFollower : public QObject {
public:
    FrameFollower(QWidget* w, QMdiSubWindow* frame) : QObject(w), m_widget(w), m_frame(frame) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // a frame that grows while shown (a mode shows more) stays whole in view where the
        // client area has room
        if (watched == m_frame && e->type() == QEvent::Resize && m_frame->isVisible()) {
            const auto* r = static_cast<QResizeEvent*>(e);
            if (r->size().width() > r->oldSize().width() || r->size().height() > r->oldSize().height())
                QTimer::singleShot(0, this, [this] {
                    if (m_frame && m_frame->isVisible())
                        keepFrameInView(m_frame);
                });
        }
        if (watched == m_widget && e->type() == QEvent::Close) {
            QTimer::singleShot(0, this, [this] {
                if (m_widget && m_frame && m_widget->isHidden() && m_frame->isVisible())
                    m_frame->hide();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    QPointer<QMdiSubWindow> m_frame;
};

// When the client area shows (the main window shown after windows opened in it at its load)
// or grows (the main window maximised or enlarged), its shown windows grow to their whole
// size as far as it has room, and make room for themselves.
class AreaFollower : public QObject {
public:
    explicit AreaFollower(QMdiArea* area) : QObject(area), m_area(area)
    {
        setObjectName(QStringLiteral("kivAreaFollower"));
        area->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!m_area || watched != m_area->viewport() || m_pending)
            return false;
        bool grew = e->type() == QEvent::Show;
        if (e->type() == QEvent::Resize) {
            const auto* r = static_cast<QResizeEvent*>(e);
            grew = r->size().width() > r->oldSize().width() || r->size().height() > r->oldSize().height();
        }
        if (grew) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                fitShownWindowsToTheArea(m_area);
            });
        }
        return false;
    }

private:
    QPointer<QMdiArea> m_area;
    bool m_pending = false;
};

QMdiSubWindow* adopt(QMdiArea* a, QWidget* w)
{
    const QSize contents = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint().expandedTo(w->minimumSize());
    const bool deleteOnClose = w->testAttribute(Qt::WA_DeleteOnClose);
    const bool wasVisible = w->isVisible();
    if (wasVisible)
        w->hide();
    QMdiSubWindow* frame = a->addSubWindow(w);
    frame->setObjectName(w->objectName() + QStringLiteral("_frame"));
    // A window that is kept while closed keeps its frame; one deleted on close takes it along.
    frame->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    QObject::connect(w, &QObject::destroyed, frame, &QObject::deleteLater);
    auto* follower = new FrameFollower(w, frame);
    w->installEventFilter(follower);
    frame->installEventFilter(follower);
    frame->resize(200, 150);
    const QSize extra = frameExtra(frame, w);
    if (contents.isValid() && !contents.isEmpty())
        frame->resize(contents + extra);
    return frame;
}

} // namespace

void setChildWindowArea(QMdiArea* a)
{
    area() = a;
    if (a && !a->findChild<QObject*>(QStringLiteral("kivAreaFollower"), Qt::FindDirectChildrenOnly))
        new AreaFollower(a);
}

QMdiArea* childWindowArea() { return area().data(); }

QWidget* ownerWindow()
{
    QMdiArea* a = area().data();
    return a ? a->window() : nullptr;
}

std::optional<QPoint> besideWindow(QWidget* anchor, QWidget* w)
{
    QMdiSubWindow* frame = childFrame(anchor);
    if (!frame || !w || !frame->mdiArea() || !frame->isVisible())
        return std::nullopt;
    // w gets a frame like the anchor's
    const QSize extra = frame->size() - anchor->size();
    const QSize contents = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint().expandedTo(w->minimumSize());
    const QRect view = frame->mdiArea()->viewport()->rect();
    const QRect there(QPoint(frame->geometry().right() + 1, frame->geometry().top()), contents + extra);
    if (!view.contains(there))
        return std::nullopt;
    return there.topLeft();
}

void showChildWindow(QWidget* w, std::optional<QPoint> topLeft)
{
    if (!w)
        return;
    fitToContents(w);
    QMdiArea* a = area().data();
    QMdiSubWindow* frame = childFrame(w);
    const bool opening = !frame || topLeft || !frame->isVisible();
    if (!frame && a && w->isWindow() && !qobject_cast<QDialog*>(w))
        frame = adopt(a, w);
    if (!frame) {
        if (topLeft)
            moveChildWindow(w, *topLeft);
        w->show();
        fitToContents(w);   // once more in its final fonts and style
        w->raise();
        w->activateWindow();
        return;
    }
    if (topLeft)
        frame->move(*topLeft);
    w->show();
    frame->show();
    fitToContents(w);   // once more inside its frame, in its final fonts and style
    if (opening) {
        // until its first fit after the show, the window is still opening (window_fit.cpp)
        w->setProperty("kivOpening", true);
        growToShowScrolledPages(frame, w);
        keepFrameInView(frame);
    }
    frame->raise();
    if (QMdiArea* owner = frame->mdiArea())
        owner->setActiveSubWindow(frame);
}

void moveChildWindow(QWidget* w, QPoint topLeft)
{
    if (!w)
        return;
    if (QMdiSubWindow* frame = childFrame(w)) {
        frame->move(topLeft);
        return;
    }
    if (!w->isWindow())
        return;
    QMdiArea* a = area().data();
    w->move(a ? a->mapToGlobal(topLeft) : topLeft);
}

void adoptShownWindow(const char* name)
{
    QMdiArea* a = area().data();
    if (!a || !name)
        return;
    const QString wanted = QString::fromLatin1(name);
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w->objectName() != wanted || !w->isVisible() || qobject_cast<QDialog*>(w) || w == a->window())
            continue;
        showChildWindow(w);
    }
}

} // namespace kiv::windows
