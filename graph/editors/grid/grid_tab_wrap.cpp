/*
 * Filters the Tab keys of a table view and of the editors opened in its viewport, and turns those
 * from the wrap column on into a move to the next row. The filter on the viewport notices new
 * editor widgets and hooks them, so that a Tab typed in an editor also reaches tab().
 */
#include "graph/editors/grid/grid_tab_wrap.h"

#include "graph/editors/grid/grid_rules.h"

#include <QAbstractItemDelegate>
#include <QChildEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

namespace kiv::grid {

GridTabWrap::GridTabWrap(QTableView* view, std::function<int()> wrapColumn)
    : QObject(view), m_view(view), m_wrapColumn(std::move(wrapColumn))
{
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

bool GridTabWrap::tab(QWidget* editor)
{
    if (!m_view || !m_view->model())
        return false;
    const QModelIndex cur = m_view->currentIndex();
    if (!cur.isValid() || !tabWraps(cur.column(), m_wrapColumn ? m_wrapColumn() : 0))
        return false;
    QAbstractItemModel* model = m_view->model();
    if (editor) {
        // The commit comes before the current cell changes, and NoHint keeps the view from opening
        // a neighbouring editor by itself.
        QAbstractItemDelegate* d = m_view->itemDelegateForIndex(cur);
        emit d->commitData(editor);
        emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    std::vector<bool> hidden;
    for (int c = 0; c < model->columnCount(); ++c)
        hidden.push_back(m_view->isColumnHidden(c));
    const int col = firstVisibleColumn(hidden);
    // The row count is read after the commit, so a row added by it counts. On the last row the
    // move stays in that row.
    const int row = std::min(cur.row() + 1, model->rowCount() - 1);
    if (col >= 0 && row >= 0)
        m_view->setCurrentIndex(model->index(row, col));
    return true;
}

bool GridTabWrap::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_view)
        return false;
    if (watched == m_view->viewport()) {
        // An editor the view opened: watch its keys before the delegate does.
        if (event->type() == QEvent::ChildPolished)
            if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                w->installEventFilter(this);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    // Tab with Shift, Ctrl or Alt is left to the grid.
    if (k->key() != Qt::Key_Tab || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QWidget* editor = watched == m_view ? nullptr : qobject_cast<QWidget*>(watched);
    return tab(editor);
}

} // namespace kiv::grid
