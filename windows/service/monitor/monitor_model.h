// The CAN monitor's grid: data point, value and unit per row. The decoder writes values and
// marks rows dirty; flush() (the window's 50 ms tick) reports each dirty range once.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

namespace kiv::monitor {

class MonitorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MonitorModel(QObject* parent = nullptr);

    struct Row {
        QString name;
        QString value;
        QString unit;
    };
    // Rows 1.. of the grid (row 0 of the grid is the view's header).
    void setRows(std::vector<Row> rows);
    // The value of grid row (from 1); the view learns of it at the next flush.
    void setValue(int gridRow, const QString& text);
    QString value(int gridRow) const;
    int gridRows() const { return int(m_rows.size()); }
    // One dataChanged per run of dirty rows; the number of signals sent.
    int flush();
    int flushes() const { return m_signals; }
    // Values that are no longer current (the bus closed): shown grey with a tooltip that says so.
    void setStale(bool stale);
    bool stale() const { return m_stale; }
    // Row height in pixels (the size options).
    void setRowHeight(int px);
    int rowHeight() const { return m_rowHeight; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
    std::vector<char> m_dirty;
    int m_firstDirty = -1;
    int m_lastDirty = -1;
    int m_signals = 0;
    int m_rowHeight = 20;
    bool m_stale = false;
};

} // namespace kiv::monitor
