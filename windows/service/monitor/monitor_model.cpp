/*
 * Holds the monitor's rows and keeps value writes apart from repaints. setValue stores the text at
 * once but only marks the row in m_dirty and widens the span from m_firstDirty to m_lastDirty;
 * flush walks that span, emits dataChanged for the value column and clears the marks. setRows
 * replaces the whole table in one reset. The view reads back through data and headerData, where
 * the stale flag and the row height apply to all rows alike.
 */
#include "windows/service/monitor/monitor_model.h"

#include "shell/texts/lng.h"

#include <QBrush>
#include <QColor>
#include <QSize>

namespace kiv::monitor {

MonitorModel::MonitorModel(QObject* parent) : QAbstractTableModel(parent) {}

void MonitorModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Marks are indexed by row, so they are rebuilt with the rows; the stale flag and row height
    // carry over.
    m_dirty.assign(m_rows.size(), 0);
    m_firstDirty = m_lastDirty = -1;
    endResetModel();
}

void MonitorModel::setValue(int gridRow, const QString& text)
{
    const int r = gridRow - 1;
    if (r < 0 || r >= int(m_rows.size()))
        return;
    // Unchanged text leaves the row unmarked, so a frame that repeats its values causes no
    // repaint.
    if (m_rows[size_t(r)].value == text)
        return;
    m_rows[size_t(r)].value = text;
    m_dirty[size_t(r)] = 1;
    if (m_firstDirty < 0 || r < m_firstDirty)
        m_firstDirty = r;
    if (r > m_lastDirty)
        m_lastDirty = r;
}

QString MonitorModel::value(int gridRow) const
{
    const int r = gridRow - 1;
    return r >= 0 && r < int(m_rows.size()) ? m_rows[size_t(r)].value : QString();
}

int MonitorModel::flush()
{
    if (m_firstDirty < 0)
        return 0;
    int sent = 0;
    int start = -1;
    // Runs one step past m_lastDirty so that a run reaching the end is closed too. Dirty rows 2, 3
    // and 5 give two signals, one for 2 to 3 and one for 5 alone.
    for (int r = m_firstDirty; r <= m_lastDirty + 1; ++r) {
        const bool d = r <= m_lastDirty && m_dirty[size_t(r)];
        if (d && start < 0)
            start = r;
        if (!d && start >= 0) {
            emit dataChanged(index(start, 1), index(r - 1, 1), {Qt::DisplayRole});
            ++sent;
            start = -1;
        }
        if (r <= m_lastDirty)
            m_dirty[size_t(r)] = 0;
    }
    m_firstDirty = m_lastDirty = -1;
    m_signals += sent;
    return sent;
}

void MonitorModel::setStale(bool stale)
{
    if (stale == m_stale)
        return;
    m_stale = stale;
    // Only colour and tooltip depend on the flag, so the texts are not reported as changed.
    if (!m_rows.empty())
        emit dataChanged(index(0, 1), index(int(m_rows.size()) - 1, 1), {Qt::ForegroundRole, Qt::ToolTipRole});
}

void MonitorModel::setRowHeight(int px)
{
    m_rowHeight = px;
    if (!m_rows.empty())
        emit headerDataChanged(Qt::Vertical, 0, int(m_rows.size()) - 1);
}

int MonitorModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MonitorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant MonitorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? r.name : index.column() == 1 ? r.value : r.unit;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (index.column() == 1 ? Qt::AlignRight : Qt::AlignLeft));
    if (role == Qt::SizeHintRole)
        return QSize(-1, m_rowHeight);
    if (m_stale && index.column() == 1 && role == Qt::ForegroundRole)
        return QBrush(QColor(Qt::gray));
    if (m_stale && index.column() == 1 && role == Qt::ToolTipRole)
        return LNG_Get_Text(4577);
    return {};
}

QVariant MonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return LNG_Get_Text(int16_t(section == 0 ? 1521 : section == 1 ? 1522 : 1523));
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (section == 1 ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

} // namespace kiv::monitor
