/*
 * Runs statements and transactions over one named Qt connection and turns each failure into a
 * masked text, a code and, for writes, a lock flag. The constructor opens a file, a memory copy of
 * an Access file or an ODBC source, and records failures instead of throwing, so callers must
 * check isOpen(). For ODBC it also notes which sockets the opening created. Later statements,
 * begins, commits and rollbacks arm an AnswerWatch on those sockets. A Transaction refers to its
 * connection, which must outlive it.
 */
#include "factorydb/store/scoped_connection.h"

#include "projectdb/dbaccess/db_connection.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>

namespace kiv::factorydb::store {
namespace {

QString nextName()
{
    // Qt keeps connections in a table by name, and adding a name twice replaces the earlier
    // connection. The atomic counter keeps names distinct across threads.
    static std::atomic<unsigned> n{0};
    return QStringLiteral("kiv_store_%1").arg(++n);
}

QString errorText(const QSqlError& e)
{
    QString t = e.text().trimmed();
    if (t.isEmpty())
        t = QStringLiteral("unknown store error");
    return maskSecrets(t);
}

// Access files begin with this signature at offset 4.
bool isJetFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(20);
    // 19 bytes are the 4 before the signature plus its 15 characters; a shorter file cannot match.
    return head.size() >= 19 && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

// The error of a statement whose answer did not come in time names the bound.
QString unanswered(const AnswerWatch& watch, const QString& error)
{
    if (!watch.fired())
        return error;
    return LNG_Get_Text(4309).arg(kServerAnswerSeconds) + QStringLiteral(" ") + error;
}

} // namespace

int Rows::column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool isLockError(const QString& nativeCode, const QString& text)
{
    const QString t = text.toLower();
    // SQLite's result codes for busy, locked and read-only, compared as whole texts. The
    // five-character SQLSTATE values below are searched for in the code and in the message.
    if (nativeCode == QLatin1String("5") || nativeCode == QLatin1String("6") || nativeCode == QLatin1String("8"))
        return true;
    for (const char* state : {"HYT00", "40001", "25006", "55P03", "40P01"})
        if (nativeCode.contains(QLatin1String(state)) || text.contains(QLatin1String(state)))
            return true;
    return t.contains(QLatin1String("database is locked")) || t.contains(QLatin1String("readonly")) ||
           t.contains(QLatin1String("read-only")) || t.contains(QLatin1String("busy"));
}

bool isBusyError(const QString& nativeCode, const QString& text)
{
    bool numeric = false;
    const int code = nativeCode.trimmed().toInt(&numeric);
    // The low byte of an extended SQLite code is its primary code: 517 & 0xff is 5, so it counts
    // as busy, while 264 gives 8, read-only, and does not. A positive number decides alone; the
    // message is consulted only without one.
    if (numeric && code > 0)
        return (code & 0xff) == 5 || (code & 0xff) == 6;
    return text.contains(QLatin1String("database is locked"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("database table is locked"), Qt::CaseInsensitive);
}

ScopedConnection::ScopedConnection(const StoreSpec& spec) : m_spec(spec), m_name(nextName())
{
    if (spec.kind == StoreKind::Sqlite) {
        const QFileInfo fi(spec.target);
        // SQLite would create a missing file on opening, so a wrong path has to be stopped here.
        if (spec.target.isEmpty() || !fi.exists() || fi.isDir()) {
            m_error = LNG_Get_Text(4350).arg(spec.target);
            return;
        }
        if (isJetFile(spec.target)) {
            QString error;
            if (!kiv::db::openJetCopy(spec.target, m_name, error)) {
                m_error = error;
                return;
            }
            // Fetches the connection under the name given to openJetCopy; false keeps Qt from
            // opening it as a side effect.
            m_db = QSqlDatabase::database(m_name, false);
            m_open = true;
            m_sqlite = true;
            m_readOnly = true;
            return;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(spec.target);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    } else {
        if (spec.target.isEmpty()) {
            m_error = LNG_Get_Text(4352);
            return;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        m_db.setDatabaseName(spec.target);
        m_db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=5;SQL_ATTR_CONNECTION_TIMEOUT=5"));
    }
    if (!m_db.isValid()) {
        m_error = LNG_Get_Text(4357).arg(m_db.driverName());
        return;
    }
    // The snapshot must be taken before open(), since the connection's sockets are found as the
    // difference between the two lists.
    const SocketList before = spec.kind == StoreKind::Odbc ? processSockets() : SocketList{};
    bool opened = false;
    if (spec.kind == StoreKind::Odbc) {
        // Armed with the snapshot because m_sockets is still empty. The block ends the watch
        // before the first statement arms its own.
        const AnswerWatch watch = AnswerWatch::opening(before, kServerAnswerSeconds);
        opened = m_db.open();
        if (!opened)
            m_error = unanswered(watch, errorText(m_db.lastError()));
    } else {
        opened = m_db.open();
        if (!opened) {
            m_error = errorText(m_db.lastError());
            m_errorCode = m_db.lastError().nativeErrorCode();
        }
    }
    if (!opened)
        return;
    if (spec.kind == StoreKind::Odbc)
        m_sockets = newSockets(before, processSockets());
    m_open = true;
    m_sqlite = dialect() == QSqlDriver::SQLite;
    // An ODBC driver may not name its database. Only if the SQLite function answers is the store
    // treated as SQLite; a failure here is not an error of the opening.
    if (!m_sqlite && dialect() == QSqlDriver::UnknownDbms)
        m_sqlite = query(QStringLiteral("SELECT sqlite_version()")).ok;
    if (m_sqlite) {
        // Also tells a damaged or foreign file: SQLite reads the header only now.
        QueryResult r = query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (!r.ok) {
            // With the database closed and m_error set, later query() and exec() calls return this
            // error without touching the file.
            m_open = false;
            m_error = r.error;
            m_errorCode = r.code;
            m_db.close();
            return;
        }
        // Only for files opened directly. The result is ignored, so a store that refuses the
        // journal mode stays open.
        if (spec.kind == StoreKind::Sqlite)
            exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
}

ScopedConnection::~ScopedConnection()
{
    if (m_db.isValid()) {
        m_db.close();
        // The member handle must be dropped before removeDatabase, otherwise Qt warns that the
        // connection is still in use.
        m_db = QSqlDatabase();
    }
    // Nothing is registered when the constructor returned before adding a connection.
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QSqlDriver::DbmsType ScopedConnection::dialect() const
{
    return m_open || m_db.isValid() ? m_db.driver()->dbmsType() : QSqlDriver::UnknownDbms;
}

QString ScopedConnection::ident(const QString& name) const
{
    if (!m_db.isValid())
        return QLatin1Char('"') + name + QLatin1Char('"');
    return m_db.driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

QueryResult ScopedConnection::query(const QString& sql, const QVariantList& binds)
{
    QueryResult r;
    if (!m_db.isOpen()) {
        r.error = m_error.isEmpty() ? LNG_Get_Text(4351) : m_error;
        return r;
    }
    // Declared before the query object and so destroyed after it: one bound covers prepare,
    // execution, fetching all rows and releasing the statement.
    const AnswerWatch watch(m_sockets, kServerAnswerSeconds);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // The comma expression binds the values only after a successful prepare and before exec().
    if (!q.prepare(sql) || (std::for_each(binds.begin(), binds.end(), [&](const QVariant& v) { q.addBindValue(v); }), !q.exec())) {
        r.error = unanswered(watch, errorText(q.lastError()));
        r.code = q.lastError().nativeErrorCode();
        return r;
    }
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.rows.columns << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        r.rows.values.push_back(std::move(row));
    }
    // next() returns false at the end and on an error alike. Without this check a result cut off
    // midway would pass as complete; the rows read so far stay in r, but ok remains false.
    if (q.lastError().isValid()) {
        r.error = unanswered(watch, errorText(q.lastError()));
        r.code = q.lastError().nativeErrorCode();
        return r;
    }
    r.ok = true;
    return r;
}

ExecResult ScopedConnection::exec(const QString& sql, const QVariantList& binds)
{
    ExecResult r;
    if (!m_db.isOpen()) {
        r.error = m_error.isEmpty() ? LNG_Get_Text(4351) : m_error;
        return r;
    }
    // Refused before the driver sees it, since a write would only change the copy in memory. It is
    // reported as locked, as for other read-only stores.
    if (m_readOnly) {
        r.error = LNG_Get_Text(4358).arg(m_spec.target);
        r.locked = true;
        return r;
    }
    const AnswerWatch watch(m_sockets, kServerAnswerSeconds);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant& v : binds)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        const QSqlError e = q.lastError();
        r.error = unanswered(watch, errorText(e));
        r.code = e.nativeErrorCode();
        r.locked = isLockError(e.nativeErrorCode(), e.text());
        return r;
    }
    // Qt gives -1 when the driver cannot tell the number of rows.
    r.affected = q.numRowsAffected();
    r.ok = true;
    return r;
}

QVariant ScopedConnection::dateValue(const QDateTime& t) const
{
    if (m_sqlite)
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t;
}

QueryResult ScopedConnection::tableNames()
{
    if (dialect() == QSqlDriver::PostgreSQL)
        return query(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                    "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"));
    QueryResult r;
    if (!m_db.isOpen()) {
        r.error = m_error;
        return r;
    }
    r.rows.columns << QStringLiteral("TABLE_NAME");
    for (const QString& t : m_db.tables(QSql::Tables))
        r.rows.values.push_back({t});
    // An error on the connection counts only when no table name came back.
    if (m_db.lastError().isValid() && r.rows.empty()) {
        r.error = errorText(m_db.lastError());
        return r;
    }
    r.ok = true;
    return r;
}

Transaction::Transaction(ScopedConnection& c) : m_c(c)
{
    if (c.isSqlite()) {
        // Goes through exec(), so a read-only store leaves the transaction inactive with locked()
        // true.
        const ExecResult r = c.exec(QStringLiteral("BEGIN IMMEDIATE"));
        m_active = r.ok;
        m_error = r.error;
        m_code = r.code;
        m_locked = r.locked;
        return;
    }
    const AnswerWatch watch(c.serverSockets(), kServerAnswerSeconds);
    m_active = c.database().transaction();
    if (!m_active) {
        const QSqlError e = c.database().lastError();
        m_error = unanswered(watch, errorText(e));
        m_code = e.nativeErrorCode();
        m_locked = isLockError(e.nativeErrorCode(), e.text());
    }
}

Transaction::~Transaction()
{
    // Also reached with m_active true after a failed commit, which is then rolled back. The result
    // of the rollback is not reported.
    if (!m_active)
        return;
    if (m_c.isSqlite()) {
        m_c.exec(QStringLiteral("ROLLBACK"));
    } else {
        const AnswerWatch watch(m_c.serverSockets(), kServerAnswerSeconds);
        m_c.database().rollback();
    }
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (m_c.isSqlite()) {
        const ExecResult r = m_c.exec(QStringLiteral("COMMIT"));
        if (!r.ok) {
            m_error = r.error;
            m_code = r.code;
            m_locked = r.locked;
            return false;
        }
    } else if (const AnswerWatch watch(m_c.serverSockets(), kServerAnswerSeconds); !m_c.database().commit()) {
        // The watch declared in the condition lives to the end of this branch, so it can still
        // tell whether the bound ended the commit.
        const QSqlError e = m_c.database().lastError();
        m_error = unanswered(watch, errorText(e));
        m_code = e.nativeErrorCode();
        m_locked = isLockError(e.nativeErrorCode(), e.text());
        return false;
    }
    // Cleared only after success, so the destructor does not roll back a committed transaction.
    m_active = false;
    return true;
}

} // namespace kiv::factorydb::store
