// The grid model over one database table.
#include "graph/editors/grid/grid_model.h"

#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/dbaccess/save_chain.h"
#include "shell/texts/lng.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace kiv::grid {

using kiv::db::DbError;
using kiv::db::DbErrorKind;
using kiv::db::quoteIdentifier;

namespace {

// Decides how typed text is turned into a stored value.
enum class Affinity { Integer, Real, Text };

// The tests run in order, INT first: BIGINT gives Integer, VARCHAR(20) and a column without a type
// give Text, and DATETIME falls through to Real.
Affinity affinityOf(const QString& declaredType)
{
    const QString t = declaredType.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")) ||
        t.isEmpty())
        return Affinity::Text;
    return Affinity::Real; // REAL, FLOAT, DOUBLE, NUMERIC and the rest
}

// Values compare as the grid shows them.
QString shown(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

// Turns typed text into the value to store. Empty text becomes NULL in any column; for number
// columns, blanks alone do too. On failure out is left untouched and error holds the message.
bool cellValueForColumn(const QString& text, const QString& declaredType, QVariant& out, DbError& error)
{
    const Affinity a = affinityOf(declaredType);
    if (a == Affinity::Text) {
        out = text.isEmpty() ? QVariant() : QVariant(text);
        return true;
    }
    if (text.trimmed().isEmpty()) {
        out = QVariant();
        return true;
    }
    const auto n = kiv::db::strictNumber(text);
    // The bound lies just below the 64-bit limit of about 9.223e18, so the cast to qlonglong
    // cannot overflow. "3.5" is not whole and is refused in an Integer column but accepted in a
    // Real one.
    const bool whole = n && std::isfinite(*n) && std::floor(*n) == *n && std::fabs(*n) < 9.2e18;
    if (!n || (a == Affinity::Integer && !whole)) {
        error = DbError{DbErrorKind::MultipleStep, LNG_Get_Text(583) + u'"' + text + u'"', {}};
        return false;
    }
    out = a == Affinity::Integer ? QVariant(qlonglong(*n)) : QVariant(*n);
    return true;
}

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Binds the model to one table and loads it. The model keeps only a pointer to the connection,
// which therefore has to outlive its use here, up to close or the next open. Failures are noted in
// m_error, and the reset is ended on all paths so that views do not stay in the middle of it.
bool GridModel::open(kiv::db::DbConnection& connection, GridSpec spec)
{
    beginResetModel();
    m_conn = nullptr;
    m_rows.clear();
    m_rowids.clear();
    m_fields.clear();
    m_error = {};
    m_spec = std::move(spec);
    bool ok = true;
    if (!connection.isOpen()) {
        m_error = DbError{DbErrorKind::Closed, QStringLiteral("The database connection is closed"), {}};
        ok = false;
    } else {
        QString table;
        // The name is matched without regard to case, then the database's own spelling is kept for
        // the later statements.
        for (const QString& t : connection.tables())
            if (t.compare(m_spec.table, Qt::CaseInsensitive) == 0)
                table = t;
        if (table.isEmpty()) {
            m_error = DbError{DbErrorKind::Missing,
                              connection.path() + QStringLiteral(": ") + LNG_Get_Text(543) + m_spec.table +
                                  LNG_Get_Text(544),
                              {}};
            ok = false;
        } else {
            m_spec.table = table;
            const auto cols = connection.columns(table);
            // A spec without columns shows all columns of the table, unlocked.
            if (m_spec.columns.empty())
                for (const auto& c : cols)
                    m_spec.columns.push_back(GridColumn{c.name, false});
            // Each spec column gets a Field, even when the table lacks it; then present stays
            // false. This keeps the column numbers of m_spec.columns, m_fields and the row values
            // the same.
            for (const GridColumn& gc : m_spec.columns) {
                Field f;
                for (const auto& c : cols)
                    if (!gc.field.isEmpty() && c.name.compare(gc.field, Qt::CaseInsensitive) == 0) {
                        f.name = c.name;
                        f.type = c.type.toUpper();
                        f.present = true;
                    }
                m_fields.push_back(f);
            }
            m_conn = &connection;
        }
    }
    const int n = int(m_spec.columns.size());
    QStringList names;
    for (const GridColumn& gc : m_spec.columns)
        names << gc.field;
    // Captions and locks stay over a reopening of the same columns.
    if (int(m_locked.size()) != n || names != m_columnNames) {
        m_columnNames = names;
        m_locked.assign(size_t(n), false);
        m_captions = QStringList();
        for (int i = 0; i < n; ++i)
            m_captions << m_spec.columns[size_t(i)].field;
    }
    // Locks are only added here: one set through setLocked survives reopening the same columns
    // even if the spec leaves the column unlocked.
    for (int i = 0; i < n; ++i)
        m_locked[size_t(i)] = m_locked[size_t(i)] || m_spec.columns[size_t(i)].locked;
    // Without a connection pointer the model counts as closed, so edits and reload are refused
    // after a failed read.
    if (ok && !readRows()) {
        ok = false;
        m_conn = nullptr;
    }
    endResetModel();
    return ok;
}

// A failed read leaves the grid without stored rows but still connected, so reload can be tried
// again.
bool GridModel::reload()
{
    if (!m_conn) {
        m_error = DbError{DbErrorKind::Closed, QStringLiteral("The grid is not open"), {}};
        return false;
    }
    beginResetModel();
    const bool ok = readRows();
    endResetModel();
    return ok;
}

// Columns, captions and locks stay, which lets a later open with the same columns take them over.
void GridModel::close()
{
    beginResetModel();
    m_conn = nullptr;
    m_rows.clear();
    m_rowids.clear();
    endResetModel();
}

// The list starts with a comma because it follows rowid in the SELECT. For columns A, B and C with
// B missing from the table it names A and C; with none present it is empty and the statement still
// holds.
QString GridModel::selectList() const
{
    QStringList names;
    for (const Field& f : m_fields)
        if (f.present)
            names << quoteIdentifier(f.name);
    return names.isEmpty() ? QString() : QStringLiteral(", ") + names.join(QStringLiteral(", "));
}

// Fills m_rows and m_rowids in step: the same index in both means the same record. Callers wrap it
// in a model reset, since it emits no signals itself.
bool GridModel::readRows()
{
    m_rows.clear();
    m_rowids.clear();
    QString where;
    // Rows stay visible when the hide field is NULL, 0 or text that does not start with a number,
    // as these all count as 0; a value such as 1 hides the row. If the table has no such field,
    // nothing is filtered.
    if (!m_spec.hideField.isEmpty())
        for (const auto& c : m_conn->columns(m_spec.table))
            if (c.name.compare(m_spec.hideField, Qt::CaseInsensitive) == 0)
                where = QStringLiteral(" WHERE COALESCE(CAST(") + quoteIdentifier(c.name) + QStringLiteral(" AS REAL), 0) = 0");
    QSqlQuery q(m_conn->database());
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT rowid") + selectList() + QStringLiteral(" FROM ") +
                        quoteIdentifier(m_spec.table) + where + QStringLiteral(" ORDER BY rowid");
    if (!m_conn->exec(sql, {}, &q)) {
        m_error = m_conn->lastError();
        return false;
    }
    while (q.next()) {
        QVariantList row;
        // Value 0 is the rowid, so the fields start at 1. The counter moves only for present
        // fields: with present, missing, present, the row gets value 1, an empty value and value
        // 2.
        int k = 1;
        for (const Field& f : m_fields)
            row.append(f.present ? q.value(k++) : QVariant());
        m_rowids.push_back(q.value(0).toLongLong());
        m_rows.push_back(std::move(row));
    }
    m_error = {};
    return true;
}

// Reads one record back after a write, so the grid shows what the database really stored, defaults
// included. It returns false if the query fails or the record is gone, and out is then unchanged.
bool GridModel::readRow(qint64 rowid, QVariantList& out)
{
    QSqlQuery q(m_conn->database());
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT rowid") + selectList() + QStringLiteral(" FROM ") +
                        quoteIdentifier(m_spec.table) + QStringLiteral(" WHERE rowid = ?");
    if (!m_conn->exec(sql, {rowid}, &q) || !q.next())
        return false;
    out.clear();
    int k = 1;
    for (const Field& f : m_fields)
        out.append(f.present ? q.value(k++) : QVariant());
    return true;
}

// Common end of a refused write: keeps the error, tells listeners through writeRefused and returns
// false, so that callers can return its result directly. Only a conversion error gets the column's
// name and the extra text.
bool GridModel::refuse(const DbError& e, const QString& field)
{
    m_error = e;
    QString text = e.text;
    if (e.kind == DbErrorKind::MultipleStep && !field.isEmpty())
        text = field + QStringLiteral(": ") + text + u'\n' + LNG_Get_Text(584);
    emit writeRefused(text);
    return false;
}

// The empty row for adding sits right behind the stored ones, so with three records it is row 3.
bool GridModel::isNewRow(int row) const { return m_spec.allowAdd && m_conn && row == int(m_rows.size()); }

// Gives -1 for the empty row and for rows out of range.
qint64 GridModel::rowid(int row) const
{
    return row >= 0 && row < int(m_rowids.size()) ? m_rowids[size_t(row)] : -1;
}

int GridModel::fieldColumn(const QString& field) const
{
    for (int i = 0; i < int(m_spec.columns.size()); ++i)
        if (m_spec.columns[size_t(i)].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString GridModel::fieldName(int column) const
{
    return column >= 0 && column < int(m_spec.columns.size()) ? m_spec.columns[size_t(column)].field : QString();
}

bool GridModel::columnPresent(int column) const
{
    return column >= 0 && column < int(m_fields.size()) && m_fields[size_t(column)].present;
}

void GridModel::setLocked(int column, bool locked)
{
    if (column >= 0 && column < int(m_locked.size()))
        m_locked[size_t(column)] = locked;
}

bool GridModel::locked(int column) const
{
    return column >= 0 && column < int(m_locked.size()) && m_locked[size_t(column)];
}

// The empty row has no entry in m_rows, so it gives an empty value here, just like an index out of
// range.
QVariant GridModel::value(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_fields.size()))
        return {};
    return m_rows[size_t(row)][column];
}

void GridModel::setCaption(int column, const QString& caption)
{
    if (column < 0 || column >= m_captions.size())
        return;
    m_captions[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The empty row is offered only while the connection can be written.
    const bool addRow = m_spec.allowAdd && m_conn && !m_conn->readOnly();
    return int(m_rows.size()) + (addRow ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_spec.columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Display and edit roles give the same text, which setData relies on to recognise an unchanged
    // cell.
    return shown(value(index.row(), index.column()));
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A column missing from the table can be seen but not edited, as there is no field to write
    // to.
    if (m_conn && !m_conn->readOnly() && columnPresent(index.column()) && !locked(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return isNewRow(section) ? QStringLiteral("*") : QString();
    return section >= 0 && section < m_captions.size() ? m_captions[section] : QString();
}

// Writes one cell straight to the database: an UPDATE by rowid for a stored row, an INSERT for the
// empty row. The rows in memory change only after the statement succeeded.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_conn)
        return false;
    const int row = index.row();
    const int col = index.column();
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    const Field& f = m_fields[size_t(col)];
    const QString text = value.toString();
    const bool adding = isNewRow(row);
    if (!adding && (row < 0 || row >= int(m_rows.size())))
        return false;
    // Leaving an editor without a change counts as success and writes nothing. NULL and empty text
    // both show as "", so they are equal here.
    if (!adding && shown(m_rows[size_t(row)][col]) == text)
        return true;
    if (adding && text.isEmpty())
        return true; // nothing typed: no row yet
    QVariant stored;
    DbError e;
    if (!cellValueForColumn(text, f.type, stored, e)) {
        refuse(e, f.name);
        // Nothing was stored, but the signal makes the view fetch the old value again in place of
        // the refused text.
        emit dataChanged(index, index);
        return false;
    }
    if (m_conn->readOnly()) {
        refuse(DbError{DbErrorKind::ReadOnly, m_conn->path() + QStringLiteral(": ") + LNG_Get_Text(585), {}}, f.name);
        return false;
    }
    if (!adding) {
        const qint64 id = m_rowids[size_t(row)];
        const QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(m_spec.table) + QStringLiteral(" SET ") +
                            quoteIdentifier(f.name) + QStringLiteral(" = ? WHERE rowid = ?");
        if (!m_conn->exec(sql, {stored, id})) {
            refuse(m_conn->lastError(), f.name);
            emit dataChanged(index, index);
            return false;
        }
        QVariantList fresh;
        // If the record cannot be read back, the value just written is put into the old row
        // instead.
        if (readRow(id, fresh))
            m_rows[size_t(row)] = fresh;
        else
            m_rows[size_t(row)][col] = stored;
        // The whole row is announced, because reading it back may have changed other cells too.
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
        emit tableWritten();
        return true;
    }
    // A new row: the typed value, the grid's own new-row values, the column defaults.
    QStringList cols{quoteIdentifier(f.name)};
    QVariantList values{stored};
    const auto tableCols = m_conn->columns(m_spec.table);
    // The typed value wins over a preset for the same field, and presets for fields the table
    // lacks are skipped. Columns not named at all get their defaults from the database.
    for (auto it = m_spec.newRowValues.constBegin(); it != m_spec.newRowValues.constEnd(); ++it) {
        if (it.key().compare(f.name, Qt::CaseInsensitive) == 0)
            continue;
        for (const auto& c : tableCols)
            if (c.name.compare(it.key(), Qt::CaseInsensitive) == 0) {
                cols << quoteIdentifier(c.name);
                values << it.value();
            }
    }
    // One mark for each column, in the order of values: three columns give "?, ?, ?".
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(m_spec.table) + QStringLiteral(" (") +
                        cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                        u')';
    QSqlQuery q(m_conn->database());
    if (!m_conn->exec(sql, values, &q)) {
        refuse(m_conn->lastError(), f.name);
        emit dataChanged(index, index);
        return false;
    }
    // The id of the insert is the new rowid, the key for reading the record back and for later
    // updates.
    const qint64 id = q.lastInsertId().toLongLong();
    QVariantList fresh;
    if (!readRow(id, fresh)) {
        fresh.clear();
        for (size_t i = 0; i < m_fields.size(); ++i)
            fresh.append(int(i) == col ? stored : QVariant());
    }
    // The stored row takes the place of the empty row, and a new empty row follows.
    m_rows.push_back(fresh);
    // Both lists have to grow together, or later rows would be written under the wrong rowid.
    m_rowids.push_back(id);
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    // The row is now a stored one, so its header has to lose the asterisk.
    emit headerDataChanged(Qt::Vertical, row, row);
    // If the empty row was 3, the new record keeps row 3 and the inserted row 4 is the next empty
    // one.
    beginInsertRows({}, row + 1, row + 1);
    endInsertRows();
    emit rowAdded(row);
    emit tableWritten();
    return true;
}

// Deletes the records of the given rows in one transaction: either all go or none. With five
// records, the list 4, 1, 1, 9 is reduced to 1, 4; the empty row's index is dropped as out of
// range, and an empty list counts as success.
bool GridModel::deleteRows(QList<int> rows)
{
    if (!m_conn)
        return false;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= int(m_rows.size()); }),
               rows.end());
    if (rows.isEmpty())
        return true;
    if (m_conn->readOnly())
        return refuse(DbError{DbErrorKind::ReadOnly, m_conn->path() + QStringLiteral(": ") + LNG_Get_Text(585), {}}, {});
    kiv::db::TransactionScope tx(*m_conn);
    if (!tx.ok())
        return refuse(m_conn->lastError(), {});
    const QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(m_spec.table) + QStringLiteral(" WHERE rowid = ?");
    for (int r : rows)
        if (!m_conn->exec(sql, {m_rowids[size_t(r)]})) {
            // The error is copied before the rollback, which could otherwise replace it.
            const DbError e = m_conn->lastError();
            tx.rollback();
            return refuse(e, {});
        }
    if (!tx.commit())
        return refuse(m_conn->lastError(), {});
    // The rows in memory go only after the commit, so a failure leaves the grid matching the
    // database. Going from the highest index down keeps the remaining ones valid: removing 4 does
    // not move 1, while the reverse order would shift 4 to 3.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        beginRemoveRows({}, *it, *it);
        m_rows.erase(m_rows.begin() + *it);
        m_rowids.erase(m_rowids.begin() + *it);
        endRemoveRows();
    }
    emit tableWritten();
    return true;
}

} // namespace kiv::grid
