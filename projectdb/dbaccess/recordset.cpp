/*
 * Reads one table into memory, each row with its rowid, and lets callers walk and change that
 * copy. Field changes gather in a pending map until Update writes them as an INSERT, or as an
 * UPDATE found by rowid; a move or AddNew with changes pending writes them first and stops if that
 * fails. Deleted rows are only marked, so positions stay valid. The copy does not follow a
 * rollback, which is why reopen exists. The connection is held by plain pointer and must outlive
 * its use here.
 */
#include "projectdb/dbaccess/recordset.h"

#include "shell/texts/lng.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kiv::db {
namespace {

// Names with blanks, umlauts or brackets do not fit, so a source that uses one is rejected.
const QString kIdent = QStringLiteral("[A-Za-z_][A-Za-z0-9_]*");

// "T.c" or "c" -> c when T is the table; "" when it is neither.
QString columnOf(const QString& item, const QString& table)
{
    static const QRegularExpression rx(QStringLiteral("^\\s*(?:(") + kIdent + QStringLiteral(")\\.)?(") + kIdent +
                                       QStringLiteral(")\\s*$"));
    const auto m = rx.match(item);
    if (!m.hasMatch())
        return {};
    if (m.capturedLength(1) && m.captured(1).compare(table, Qt::CaseInsensitive) != 0)
        return {};
    return m.captured(2);
}

// The column a constraint message names ("... failed: TABLE.column").
QString columnInMessage(const QString& text)
{
    // "UNIQUE constraint failed: T.A, T.B" gives A, the first column named.
    static const QRegularExpression rx(QStringLiteral("failed: [A-Za-z0-9_]+\\.([A-Za-z0-9_]+)"));
    const auto m = rx.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QString Recordset::readOnlyText() const
{
    return (m_conn ? m_conn->path() : QString()) + QStringLiteral(": ") + LNG_Get_Text(585);
}

bool Recordset::fail(DbErrorKind kind, const QString& text)
{
    m_error = DbError{kind, text, {}};
    return false;
}

bool Recordset::open(DbConnection& connection, const QString& source)
{
    // Closing first means that a failed open leaves the recordset closed, not on its former rows.
    close();
    m_error = {};
    if (!connection.isOpen())
        return fail(DbErrorKind::Closed, QStringLiteral("The database connection is closed"));
    QString table, select = QStringLiteral("*");
    QStringList order;
    static const QRegularExpression tableRx(QStringLiteral("^\\s*(") + kIdent + QStringLiteral(")\\s*$"));
    // The whole text must fit, so WHERE and joins are turned away here. ORDER BY Name DESC passes
    // this pattern but is rejected by columnOf, which takes a lone column name.
    static const QRegularExpression selectRx(
        QStringLiteral("^\\s*SELECT\\s+(.+?)\\s+FROM\\s+(") + kIdent + QStringLiteral(")(?:\\s+ORDER\\s+BY\\s+(.+?))?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = tableRx.match(source); m.hasMatch()) {
        table = m.captured(1);
    } else if (const auto s = selectRx.match(source); s.hasMatch()) {
        table = s.captured(2);
        const QString list = s.captured(1).trimmed();
        if (list == QLatin1String("*") || list.compare(table + QStringLiteral(".*"), Qt::CaseInsensitive) == 0) {
            select = QStringLiteral("*");
        } else {
            const QString c = columnOf(list, table);
            if (c.isEmpty())
                return fail(DbErrorKind::Rejected, QStringLiteral("Query not supported: ") + source);
            select = quoteIdentifier(c);
        }
        if (s.capturedLength(3))
            for (const QString& item : s.captured(3).split(u',')) {
                const QString c = columnOf(item, table);
                if (c.isEmpty())
                    return fail(DbErrorKind::Rejected, QStringLiteral("Query not supported: ") + source);
                // NOCASE in SQLite folds only the letters A to Z, so Ä and ä still sort apart.
                order << quoteIdentifier(c) + QStringLiteral(" COLLATE NOCASE");
            }
    } else {
        return fail(DbErrorKind::Rejected, QStringLiteral("Query not supported: ") + source);
    }
    // SQLite finds tables without regard to case, so a name that differs only in case is let
    // through as well.
    if (!connection.tableExists(table)) {
        bool other = false;
        for (const QString& t : connection.tables())
            other |= t.compare(table, Qt::CaseInsensitive) == 0;
        if (!other)
            return fail(DbErrorKind::Missing, QStringLiteral("The table ") + table + QStringLiteral(" does not exist"));
    }
    // As the last sort key, rowid gives rows with equal keys a fixed order; without an ORDER BY it
    // is the only key.
    order << QStringLiteral("rowid");
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT rowid, ") + select + QStringLiteral(" FROM ") + quoteIdentifier(table) +
                        QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    if (!connection.exec(sql, {}, &q)) {
        m_error = connection.lastError();
        return false;
    }
    const QSqlRecord rec = q.record();
    // Column 0 of the query is the rowid, so query column 1 becomes field 0.
    for (int i = 1; i < rec.count(); ++i) {
        m_fields << rec.fieldName(i);
        m_index.insert(rec.fieldName(i).toLower(), i - 1);
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count() - 1);
        for (int i = 1; i < rec.count(); ++i)
            row.append(q.value(i));
        // Rowids, rows and deletion marks share one index and must grow together.
        m_rowids.push_back(q.value(0).toLongLong());
        m_rows.push_back(std::move(row));
        m_deleted.push_back(false);
    }
    m_live = int(m_rows.size());
    {
        const auto cols = connection.columns(table);
        // Kept in field order so that Update can take the list as the starting values of a new
        // row.
        for (const QString& f : m_fields) {
            QVariant d;
            for (const ColumnInfo& c : cols)
                if (c.name.compare(f, Qt::CaseInsensitive) == 0)
                    d = c.defaultValue;
            m_defaults.append(d);
        }
    }
    m_conn = &connection;
    m_source = source;
    m_table = table;
    m_open = true;
    m_pos = m_rows.empty() ? 0 : 0;
    return true;
}

bool Recordset::reopen()
{
    if (!m_open || !m_conn)
        return false;
    DbConnection* c = m_conn;
    const QString source = m_source;
    // Success puts the position back on the first row and drops pending changes. After a failure
    // the recordset is closed, so another reopen returns false and open must be called.
    return open(*c, source);
}

void Recordset::close()
{
    // Pending changes are dropped here, not written.
    m_open = false;
    m_conn = nullptr;
    m_table.clear();
    m_fields.clear();
    m_index.clear();
    m_rows.clear();
    m_rowids.clear();
    m_deleted.clear();
    m_live = 0;
    m_pending.clear();
    m_statements.clear();
    m_defaults.clear();
    m_adding = false;
    m_pos = -1;
}

int Recordset::nextLive(int from) const
{
    // Returns the row count when no live row is left, which is the EOF position.
    int i = from;
    while (i < int(m_rows.size()) && m_deleted[i])
        ++i;
    return i;
}

// Without live rows both BOF and EOF_ are true wherever m_pos stands, and so they are when closed.
bool Recordset::BOF() const { return !m_open || m_pos < 0 || RecordCount() == 0; }
bool Recordset::EOF_() const { return !m_open || m_pos >= int(m_rows.size()) || RecordCount() == 0; }

int Recordset::RecordCount() const { return m_live; }

bool Recordset::MoveFirst()
{
    if (!m_open)
        return fail(DbErrorKind::Closed, QStringLiteral("The recordset is closed"));
    if (!m_pending.isEmpty() && !Update())
        return false;
    // A new row with no field set has nothing pending, so the move abandons it; a direct Update
    // would store it with the column defaults.
    m_adding = false;
    if (RecordCount() == 0)
        return fail(DbErrorKind::Missing, QStringLiteral("Either BOF or EOF is True"));
    m_pos = nextLive(0);
    return true;
}

bool Recordset::MoveNext()
{
    if (!m_open)
        return fail(DbErrorKind::Closed, QStringLiteral("The recordset is closed"));
    if (!m_pending.isEmpty() && !Update())
        return false;
    m_adding = false;
    if (m_pos >= int(m_rows.size()))
        return fail(DbErrorKind::Missing, QStringLiteral("Either BOF or EOF is True"));
    // With row 2 deleted, a move from row 1 lands on row 3. If the move has just saved a new row,
    // that row is the last one and the move ends at EOF.
    m_pos = nextLive(m_pos + 1);
    return true;
}

bool Recordset::needRow()
{
    if (!m_open)
        return fail(DbErrorKind::Closed, QStringLiteral("The recordset is closed"));
    // A row being added counts as current although m_pos still points at the former row.
    if (m_adding)
        return true;
    if (m_pos < 0 || m_pos >= int(m_rows.size()) || m_deleted[m_pos])
        return fail(DbErrorKind::Missing, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted"));
    return true;
}

bool Recordset::value(const QString& name, QVariant& out)
{
    if (!needRow())
        return false;
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.constEnd())
        return fail(DbErrorKind::Missing, QStringLiteral("Item ") + name + QStringLiteral(" not found in ") + m_table);
    // A pending value hides the stored one. In a new row an unset field reads as Null, even if the
    // column has a default that Update will fill in.
    if (const auto p = m_pending.constFind(*it); p != m_pending.constEnd())
        out = *p;
    else
        out = m_adding ? QVariant() : m_rows[m_pos][*it];
    return true;
}

bool Recordset::setValue(const QString& name, const QVariant& v)
{
    if (!needRow())
        return false;
    if (m_conn->readOnly())
        return fail(DbErrorKind::ReadOnly, readOnlyText());
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.constEnd())
        return fail(DbErrorKind::Missing, QStringLiteral("Item ") + name + QStringLiteral(" not found in ") + m_table);
    m_pending.insert(*it, v);
    return true;
}

bool Recordset::AddNew()
{
    if (!m_open)
        return fail(DbErrorKind::Closed, QStringLiteral("The recordset is closed"));
    if (!m_pending.isEmpty() && !Update())
        return false;
    // m_pos is left alone, so Delete before Update just gives up the new row and returns to the
    // former one.
    m_adding = true;
    m_pending.clear();
    return true;
}

bool Recordset::Update()
{
    if (!m_open)
        return fail(DbErrorKind::Closed, QStringLiteral("The recordset is closed"));
    // A new row goes on even with nothing pending and is inserted with DEFAULT VALUES.
    if (!m_adding && m_pending.isEmpty())
        return true;
    if (m_conn->readOnly()) {
        m_pending.clear();
        m_adding = false;
        return fail(DbErrorKind::ReadOnly, readOnlyText());
    }
    QStringList cols, marks;
    QVariantList values;
    // Names and values are gathered in the same pass, so they pair up whatever order the hash
    // yields.
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        cols << quoteIdentifier(m_fields[it.key()]);
        values << it.value();
    }
    // A single written column is reported as the failing one without reading the message; with
    // several, the message has to name it.
    QString failedColumn = cols.size() == 1 ? m_fields[m_pending.constBegin().key()] : QString();
    if (m_adding) {
        for (qsizetype i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = cols.isEmpty()
                                ? QStringLiteral("INSERT INTO ") + quoteIdentifier(m_table) + QStringLiteral(" DEFAULT VALUES")
                                : QStringLiteral("INSERT INTO ") + quoteIdentifier(m_table) + QStringLiteral(" (") +
                                      cols.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')';
        QSqlQuery* q = nullptr;
        if (!execCached(sql, values, &q)) {
            m_error.column = failedColumn.isEmpty() ? columnInMessage(m_error.text) : failedColumn;
            return false;
        }
        // q points into m_statements, so the id is read before another statement is run or added.
        const qint64 rowid = q->lastInsertId().toLongLong();
        // The stored row: the values set, the column defaults for the rest.
        QVariantList row = m_defaults;
        for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
            row[it.key()] = it.value();
        // The row goes to the end even if the source has an ORDER BY; reopen brings it to its
        // sorted place.
        m_rows.push_back(row);
        m_rowids.push_back(rowid);
        m_deleted.push_back(false);
        ++m_live;
        m_pos = int(m_rows.size()) - 1;
        m_adding = false;
        m_pending.clear();
        return true;
    }
    QStringList sets;
    for (const QString& c : cols)
        sets << c + QStringLiteral("=?");
    // The rowid comes last to match the final mark: two fields give SET a=?,b=? WHERE rowid=? and
    // three values.
    values << m_rowids[m_pos];
    if (!execCached(QStringLiteral("UPDATE ") + quoteIdentifier(m_table) + QStringLiteral(" SET ") + sets.join(u',') +
                        QStringLiteral(" WHERE rowid=?"),
                    values)) {
        m_error.column = failedColumn.isEmpty() ? columnInMessage(m_error.text) : failedColumn;
        return false;
    }
    // The copy changes only after the file has taken the values, so a failed write leaves the row
    // as read and the changes pending.
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        m_rows[m_pos][it.key()] = it.value();
    m_pending.clear();
    return true;
}

bool Recordset::execCached(const QString& sql, const QVariantList& values, QSqlQuery** used)
{
    // The SQL text is the key, so rows that set the same fields reuse one prepared statement and
    // only the bound values differ.
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(m_conn->database());
        if (!q.prepare(sql)) {
            m_error = DbConnection::mapError(q.lastError(), m_conn->path());
            return false;
        }
        it = m_statements.insert(sql, q);
    }
    QSqlQuery& q = *it;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        m_error = DbConnection::mapError(q.lastError(), m_conn->path());
        // Resets the failed statement, which stays in the cache, so that it can be run again with
        // other values.
        q.finish();
        return false;
    }
    if (used)
        *used = &q;
    return true;
}

bool Recordset::Delete()
{
    if (!needRow())
        return false;
    // The row is not in the file yet, so dropping the pending values is enough.
    if (m_adding) {
        m_adding = false;
        m_pending.clear();
        return true;
    }
    if (m_conn->readOnly())
        return fail(DbErrorKind::ReadOnly, readOnlyText());
    if (!execCached(QStringLiteral("DELETE FROM ") + quoteIdentifier(m_table) + QStringLiteral(" WHERE rowid=?"),
                    {m_rowids[m_pos]}))
        return false;
    // The row keeps its place, so m_pos and the other indexes stay right; needRow refuses it until
    // a move.
    m_deleted[m_pos] = true;
    --m_live;
    m_pending.clear();
    return true;
}

} // namespace kiv::db
