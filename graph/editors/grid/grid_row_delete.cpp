/*
 * Turns Delete key presses on a table view into deletes of the whole selected rows, with the event
 * filter deciding which presses count.
 */
#include "graph/editors/grid/grid_row_delete.h"

#include "graph/editors/grid/grid_model.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>

namespace kiv::grid {

GridRowDelete::GridRowDelete(QTableView* view, GridModel* model) : QObject(view), m_view(view), m_model(model)
{
    view->installEventFilter(this);
}

bool GridRowDelete::deleteSelectedRows()
{
    if (!m_view || !m_model || !m_view->selectionModel())
        return false;
    QList<int> rows;
    // The empty last row is left out because nothing is stored for it yet; with that row alone
    // selected, the result is false.
    for (const QModelIndex& i : m_view->selectionModel()->selectedRows())
        if (!m_model->isNewRow(i.row()))
            rows << i.row();
    if (rows.isEmpty())
        return false;
    return m_model->deleteRows(rows);
}

bool GridRowDelete::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view || event->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() != Qt::Key_Delete) // keys of an open editor go to the editor
        return false;
    if (!m_view->selectionModel() || m_view->selectionModel()->selectedRows().isEmpty())
        return false;
    // The key is consumed even when the delete is refused; the model reports that through
    // writeRefused().
    deleteSelectedRows();
    return true;
}

} // namespace kiv::grid
