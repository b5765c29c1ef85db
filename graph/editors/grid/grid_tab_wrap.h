// The Tab wrap of a grid as an event filter: a Tab from the wrap column on commits the cell
// and moves to the first visible column of the next row; before it the grid moves on by itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QTableView;
class QWidget;

namespace kiv::grid {

class GridTabWrap : public QObject {
    Q_OBJECT
public:
    // Watches the view and every editor it opens; wrapColumn is asked at each Tab.
    GridTabWrap(QTableView* view, std::function<int()> wrapColumn);
    // The move of one Tab in the current cell (editor: the open editor, or null); false when
    // the Tab is left to the grid.
    bool tab(QWidget* editor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QTableView> m_view;
    std::function<int()> m_wrapColumn;
};

} // namespace kiv::grid
