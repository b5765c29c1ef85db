/*
 * Shows a tip for the grid column under the pointer and another when a cell editor opens. An event
 * filter on the header and the viewport feeds pointerAt with header coordinates and showInputRange
 * with the current column. Both look up their text by column, remember it in m_shown and pass it
 * to the tip object if there is one. The tip is not owned here, so its destruction is watched.
 */
#include "graph/editors/grid/grid_hints.h"

#include "shell/dialogs/cls_tooltip.h"
#include "shell/dialogs/twips.h"

#include <QChildEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

namespace kiv::grid {

using kiv::dialogs::twipsToPx;

GridHints::GridHints(QTableView* view, clsToolTip* tip, QStringList headerHints, QStringList inputRanges)
    : QObject(view), m_view(view), m_headerHints(std::move(headerHints)), m_inputRanges(std::move(inputRanges))
{
    setTip(tip);
    // Without mouse tracking, Qt reports moves only while a button is held down, and no hint would
    // appear on hovering.
    view->horizontalHeader()->setMouseTracking(true);
    view->horizontalHeader()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

void GridHints::setTip(clsToolTip* tip)
{
    // The old tip has to be disconnected first, or its later destruction would clear the pointer
    // to the new one.
    if (m_tip)
        disconnect(m_tip, nullptr, this, nullptr);
    m_tip = tip;
    if (m_tip)
        connect(m_tip, &QObject::destroyed, this, [this] { m_tip = nullptr; });
}

void GridHints::hide()
{
    if (m_tip)
        m_tip->ReleaseToolTip();
    m_shown.clear();
}

void GridHints::pointerAt(QPoint pos)
{
    if (!m_view)
        return;
    // Repeated events at one position are dropped, so a visible tip is not shown again needlessly.
    if (pos == m_last)
        return;
    m_last = pos;
    QHeaderView* h = m_view->horizontalHeader();
    if (pos.y() <= 0 || pos.y() >= h->height() || pos.x() < 0) {
        hide();
        return;
    }
    // The result is a logical index, -1 to the right of the last column, so a hint stays with its
    // column even if the user moves it.
    const int col = h->logicalIndexAt(pos.x());
    const QString text = col >= 0 && col < m_headerHints.size() ? m_headerHints[col] : QString();
    if (col < 0 || text.isEmpty()) {
        hide();
        return;
    }
    // Set before the test for a tip, so shownText works without one.
    m_shown = text;
    if (!m_tip)
        return;
    // Below the header, at the column's left edge, in the view's container.
    const QPoint at = h->mapTo(m_view->parentWidget() ? m_view->parentWidget() : m_view.data(),
                               QPoint(h->sectionViewportPosition(col) + twipsToPx(25, m_view), h->height() + twipsToPx(90, m_view)));
    m_tip->ShowToolTip(h, text, float(pos.x() > 0 ? pos.x() : 1), float(pos.y()), at.y(), at.x());
}

void GridHints::showInputRange(int column)
{
    if (!m_view)
        return;
    const QString text = column >= 0 && column < m_inputRanges.size() ? m_inputRanges[column] : QString();
    if (text.isEmpty())
        return;
    m_shown = text;
    if (!m_tip)
        return;
    m_tip->DefaultsSet(0x80000008, 65535, 0x80000008, 2, 20000, 0, QStringLiteral("|"), QStringLiteral("MS Sans Serif"),
                       8.25f, false, false, false, false);
    QHeaderView* h = m_view->horizontalHeader();
    QWidget* container = m_view->parentWidget() ? m_view->parentWidget() : m_view.data();
    const QPoint colLeft = h->mapTo(container, QPoint(h->sectionViewportPosition(column) + twipsToPx(25, m_view), 0));
    // The top is measured from the view's upper edge in container coordinates; 300 twips are 20
    // pixels at 96 dpi. The left edge comes from the header, so it follows horizontal scrolling.
    const int top = m_view->mapTo(container, QPoint(0, 0)).y() - twipsToPx(300, m_view);
    m_tip->ShowToolTip(m_view, text, float(std::max(1, m_view->width() / 2)), float(std::max(1, m_view->height() / 2)),
                       top, colLeft.x());
}

bool GridHints::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_view)
        return false;
    QHeaderView* h = m_view->horizontalHeader();
    if (watched == h && event->type() == QEvent::MouseMove) {
        pointerAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    } else if (watched == h && event->type() == QEvent::Leave) {
        // Forgetting the position lets the pointer come back at the very same point and still get
        // its hint.
        m_last = {-1, -1};
        hide();
    } else if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            // Both widgets report to pointerAt in header coordinates. A point over the cells maps
            // to a y at or beyond the header's height, so moving down into the grid hides the
            // header hint.
            pointerAt(h->mapFromGlobal(m_view->viewport()->mapToGlobal(static_cast<QMouseEvent*>(event)->position().toPoint())));
        } else if (event->type() == QEvent::ChildPolished) {
            // An editor opened: the cell of the current index starts being edited.
            if (qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                showInputRange(m_view->currentIndex().column());
        }
    }
    // The events are only observed; returning true would keep them from the header and the cells.
    return false;
}

} // namespace kiv::grid
