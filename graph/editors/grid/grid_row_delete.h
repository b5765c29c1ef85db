// The Delete key of a grid: whole rows selected (not while a cell is edited) are deleted
// from the table through the grid model.
#pragma once

#include <QObject>
#include <QPointer>

class QTableView;

namespace kiv::grid {

class GridModel;

class GridRowDelete : public QObject {
    Q_OBJECT
public:
    GridRowDelete(QTableView* view, GridModel* model);
    // Deletes the selected whole rows; false when none are selected or the delete was refused.
    bool deleteSelectedRows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QTableView> m_view;
    QPointer<GridModel> m_model;
};

} // namespace kiv::grid
