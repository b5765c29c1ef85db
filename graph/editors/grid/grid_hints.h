// The hints of a grid: the header hint of the column under the pointer, shown below the
// header, and the input range of a column above the grid when one of its cells starts
// being edited. One tip object may serve several grids.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QTableView;
class clsToolTip;

namespace kiv::grid {

class GridHints : public QObject {
    Q_OBJECT
public:
    // headerHints and inputRanges are indexed by column; missing or empty entries show nothing.
    GridHints(QTableView* view, clsToolTip* tip, QStringList headerHints, QStringList inputRanges);

    // The pointer at pos (header coordinates): the hint of the visible column under it, or
    // the tip hidden right of the last column or outside the header.
    void pointerAt(QPoint pos);
    // The input range of the column above the grid, in the tip's input-range look (which
    // stays for later hints).
    void showInputRange(int column);
    // The tip object that shows the hints (null: the texts are only kept).
    void setTip(clsToolTip* tip);
    // The text shown last ("" after hiding).
    const QString& shownText() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hide();

    QPointer<QTableView> m_view;
    clsToolTip* m_tip = nullptr; // cleared when it is destroyed
    QStringList m_headerHints;
    QStringList m_inputRanges;
    QPoint m_last{-1, -1};
    QString m_shown;
};

} // namespace kiv::grid
