/*
 * Gives each object a SQLite connection under a name of its own and runs prepared or direct
 * statements on it. A failing statement leaves its text in m_error, and a later success does not
 * clear it.
 */
#include "tests/common/raw_sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace kivtest {

RawSql::RawSql(const QString& path)
{
    // Qt replaces a connection when its name is added again, so the counter keeps the names of all
    // objects apart.
    static std::atomic<int> n{0};
    m_name = QStringLiteral("test_raw_%1").arg(++n);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    m_db.open();
}

RawSql::~RawSql()
{
    m_db.close();
    // The member must let go of the connection first, as removeDatabase expects no handle to be
    // left.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool RawSql::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql)) {
        m_error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

QVariant RawSql::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec() || !q.next()) {
        m_error = q.lastError().text();
        // A failed statement and an empty result both end here; an SQL NULL in a row that was
        // found comes back as a null QVariant instead.
        return QVariant(QStringLiteral("<none>"));
    }
    return q.value(0);
}

QStringList RawSql::column(const QString& sql)
{
    QStringList out;
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        m_error = q.lastError().text();
        return out;
    }
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out;
}

} // namespace kivtest
