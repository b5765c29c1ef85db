/*
 * Opens a project database by the kind its first bytes show, and runs statements and transactions
 * on it. A SQLite file is used in place; the tables of a Jet file are copied into a SQLite
 * database in memory. A failure while opening goes through fail(), which records the error and
 * closes again, whereas a failed statement later sets only m_error and leaves the connection open.
 * copyTables() is shared by opening a Jet file, by openJetCopy() and by the conversion, which
 * replaces the file on disk.
 */
#include "projectdb/dbaccess/db_connection.h"

#include "projectdb/dbaccess/jet_reader.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <cstdio>

namespace kiv::db {
namespace {

QString newConnectionName()
{
    // Qt keeps connections in one list for the whole process, and adding a name twice replaces the
    // earlier connection. The atomic counter gives each caller its own name, the first being
    // kiv_db_1.
    static std::atomic<int> n{0};
    return QStringLiteral("kiv_db_%1").arg(++n);
}

// SQLite hands back a default as the SQL text it was declared with, so 'abc' arrives with its
// quotes and a bare NULL as a word. An unquoted 5 comes back as the text 5.
QVariant decodeDefault(const QVariant& raw)
{
    if (raw.isNull())
        return {};
    QString t = raw.toString().trimmed();
    if (t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\'')) {
        // The outer quotes must go before the doubled ones are joined: '''' becomes '' and then a
        // single quote. The other way round it would end up empty.
        t = t.mid(1, t.size() - 2);
        t.replace(QLatin1String("''"), QLatin1String("'"));
    }
    return t;
}

// DDL takes no bound values, so a default has to be written out. Numbers are quoted too; a column
// of numeric affinity turns '5' back into 5 when the default is stored.
QString sqlLiteral(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    QString t = v.toString();
    t.replace(u'\'', QLatin1String("''"));
    return u'\'' + t + u'\'';
}

// Creates the tables of the Jet file in the open SQLite database and fills them.
bool copyTables(QSqlDatabase& db, const std::vector<JetTable>& tables, QString& error)
{
    QSqlQuery q(db);
    for (const JetTable& t : tables) {
        QStringList cols;
        for (const JetColumn& c : t.columns) {
            QString def = quoteIdentifier(c.name) + u' ' + sqliteTypeForJet(c.type);
            if (!c.defaultValue.isNull())
                def += QStringLiteral(" DEFAULT ") + sqlLiteral(c.defaultValue);
            cols << def;
        }
        // SQLite has no tables without columns; the CREATE TABLE would fail and end the whole
        // copy.
        if (cols.isEmpty())
            continue;
        if (!q.exec(QStringLiteral("CREATE TABLE ") + quoteIdentifier(t.name) + QStringLiteral(" (") +
                    cols.join(QStringLiteral(", ")) + u')')) {
            error = q.lastError().text();
            return false;
        }
        QStringList marks;
        for (size_t i = 0; i < t.columns.size(); ++i)
            marks << QStringLiteral("?");
        // Prepared once per table and run again for each row. No column names are given, so the
        // values must come in the order of t.columns, one for each.
        if (!q.prepare(QStringLiteral("INSERT INTO ") + quoteIdentifier(t.name) + QStringLiteral(" VALUES (") +
                       marks.join(u',') + u')')) {
            error = q.lastError().text();
            return false;
        }
        for (const QVariantList& row : t.rows) {
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row[i]);
            if (!q.exec()) {
                error = q.lastError().text();
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Doubling inner quotes keeps a name in one piece: a"b becomes "a""b".
QString quoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}

FileKind fileKind(const QString& path)
{
    QFile f(path);
    // A directory counts as Missing too, not as Unknown.
    if (!QFileInfo(path).isFile())
        return FileKind::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Unknown;
    // 32 bytes cover both marks: SQLite's fills the first 16, Jet's lies at offsets 4 to 18. An
    // empty or very short file matches neither and is Unknown.
    const QByteArray head = f.read(32);
    // The explicit length makes the closing zero byte part of the comparison.
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return FileKind::Sqlite;
    if (head.mid(4, 15) == QByteArray("Standard Jet DB"))
        return FileKind::Jet;
    return FileKind::Unknown;
}

DbConnection::~DbConnection() { close(); }

bool DbConnection::fail(DbErrorKind kind, const QString& text)
{
    m_error = DbError{kind, text, {}};
    close();
    return false;
}

DbError DbConnection::mapError(const QSqlError& e, const QString& path)
{
    // Extended codes carry the primary one in the low byte: 2067, a unique constraint, gives 19.
    // An error without a native code gives 0 and stays Other.
    const int code = e.nativeErrorCode().toInt() & 0xFF; // the primary result code
    DbError out{DbErrorKind::Other, e.text().trimmed(), {}};
    switch (code) {
    case 11: // corrupt
    case 26: // not a database
        out.kind = DbErrorKind::Damaged;
        out.text = path + QStringLiteral(": ") + LNG_Get_Text(597);
        break;
    case 5: // busy
    case 6: // locked
        out.kind = DbErrorKind::InUse;
        out.text = path + QStringLiteral(": ") + LNG_Get_Text(572);
        break;
    case 18: // too big
    case 19: // constraint
    case 20: // mismatch
        out.kind = DbErrorKind::MultipleStep;
        break;
    case 8: // read-only
        out.kind = DbErrorKind::ReadOnly;
        break;
    default:
        break;
    }
    return out;
}

bool DbConnection::open(const QString& path, Check check)
{
    // Drops an earlier connection first, rolling back its open transaction, so that one object can
    // open several files in turn.
    close();
    m_error = {};
    m_path = path;
    m_kind = fileKind(path);
    switch (m_kind) {
    case FileKind::Missing:
        return fail(DbErrorKind::Missing, path + QStringLiteral(": ") + LNG_Get_Text(593).trimmed() +
                                              LNG_Get_Text(594));
    case FileKind::Unknown:
        return fail(DbErrorKind::Damaged, path + QStringLiteral(": ") + LNG_Get_Text(597));
    case FileKind::Jet:
        return openJet();
    case FileKind::Sqlite:
        return openSqlite(check);
    }
    return false;
}

bool DbConnection::openSqlite(Check check)
{
    m_name = newConnectionName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(m_path);
    m_readOnly = !QFileInfo(m_path).isWritable();
    // The options count only if set before open(). With the timeout, a lock held by another
    // program is waited on for up to two seconds before the busy error comes.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000") +
                           (m_readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (!m_db.open()) {
        const DbError e = mapError(m_db.lastError(), m_path);
        return fail(e.kind, e.text);
    }
    m_open = true;
    QSqlQuery q(m_db);
    // Reading the schema and a quick check find a file that is not (or no longer) whole.
    const QString probe = check == Check::Whole ? QStringLiteral("PRAGMA quick_check(1)")
                                                : QStringLiteral("SELECT 'ok', count(*) FROM sqlite_master");
    // Both probes answer "ok" in the first column. The schema probe has it as a constant, so there
    // only a failed read shows damage, and count(*) forces that read. An error that mapError()
    // can't place is taken as damage, while a busy file stays InUse.
    if (!q.exec(probe) || !q.next()) {
        const DbError e = mapError(q.lastError(), m_path);
        return fail(e.kind == DbErrorKind::Other ? DbErrorKind::Damaged : e.kind,
                    e.kind == DbErrorKind::Other ? m_path + QStringLiteral(": ") + LNG_Get_Text(597) : e.text);
    }
    if (q.value(0).toString() != QLatin1String("ok"))
        return fail(DbErrorKind::Damaged, m_path + QStringLiteral(": ") + LNG_Get_Text(597));
    // Ends the probe's read, which would otherwise still hold its lock when the journal mode is
    // changed.
    q.finish();
    // Changing the journal mode can write to the file, so it is left alone when read-only.
    if (!m_readOnly) {
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        q.finish();
    }
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    return true;
}

bool DbConnection::openJet()
{
    QString why;
    const JetReader& reader = jetReader();
    if (!reader.available(why))
        return fail(DbErrorKind::NoReader, m_path + QStringLiteral(": ") + LNG_Get_Text(586) + why);
    std::vector<JetTable> tables;
    QString error;
    if (!reader.readAll(m_path, tables, error))
        return fail(DbErrorKind::Damaged, m_path + QStringLiteral(": ") + error);
    m_name = newConnectionName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    if (!m_db.open())
        return fail(DbErrorKind::Other, m_db.lastError().text());
    m_open = true;
    if (!copyTables(m_db, tables, error))
        return fail(DbErrorKind::Damaged, m_path + QStringLiteral(": ") + error);
    // Makes beginTransaction() refuse. exec() doesn't look at the flag, so a write outside a
    // transaction changes just the copy in memory, which is gone after close().
    m_readOnly = true;
    return true;
}

// May be called repeatedly; an empty m_name marks that nothing is registered. m_error, m_path and
// m_kind are kept, so the reason for a failed open() can still be read.
void DbConnection::close()
{
    if (m_inTransaction && m_db.isOpen())
        m_db.rollback();
    m_inTransaction = false;
    if (!m_name.isEmpty()) {
        if (m_db.isOpen())
            m_db.close();
        // The handle has to let go before removeDatabase(), or Qt finds the connection still in
        // use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
    }
    m_open = false;
}

QStringList DbConnection::tables() const
{
    if (!m_open)
        return {};
    QSqlQuery q(m_db);
    QStringList out;
    // The underscore is a LIKE wildcard and is escaped so that only names really starting with
    // sqlite_ are left out.
    if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

bool DbConnection::tableExists(const QString& name) const
{
    // Stricter than SQLite, which ignores ASCII case in table names.
    return tables().contains(name, Qt::CaseSensitive);
}

std::vector<ColumnInfo> DbConnection::columns(const QString& table) const
{
    std::vector<ColumnInfo> out;
    if (!m_open)
        return out;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(") + quoteIdentifier(table) + u')'))
        return out;
    // Fields 1, 2 and 4 of table_info are name, declared type and default. An unknown table gives
    // no rows rather than an error.
    while (q.next())
        out.push_back({q.value(1).toString(), q.value(2).toString(), decodeDefault(q.value(4))});
    return out;
}

bool DbConnection::exec(const QString& sql, const QVariantList& values, QSqlQuery* result)
{
    if (!m_open) {
        m_error = DbError{DbErrorKind::Closed, QStringLiteral("The database connection is closed"), {}};
        return false;
    }
    QSqlQuery own(m_db);
    // A result query passed in must have been made on database(), since prepare() runs on the
    // connection the query belongs to.
    QSqlQuery& q = result ? *result : own;
    if (!q.prepare(sql)) {
        m_error = mapError(q.lastError(), m_path);
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        m_error = mapError(q.lastError(), m_path);
        return false;
    }
    return true;
}

bool DbConnection::beginTransaction()
{
    if (!m_open) {
        m_error = DbError{DbErrorKind::Closed, QStringLiteral("The database connection is closed"), {}};
        return false;
    }
    if (m_readOnly) {
        m_error = DbError{DbErrorKind::ReadOnly, m_path + QStringLiteral(": ") + LNG_Get_Text(585), {}};
        return false;
    }
    // Calls are not counted: a second begin joins the running transaction, and the first commit()
    // or rollback() ends it for both.
    if (m_inTransaction)
        return true;
    QSqlQuery q(m_db);
    // IMMEDIATE takes the write lock now, so a file in use is noticed here and not halfway through
    // the changes.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        m_error = mapError(q.lastError(), m_path);
        return false;
    }
    m_inTransaction = true;
    return true;
}

bool DbConnection::commit()
{
    if (!m_inTransaction)
        return true;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        m_error = mapError(q.lastError(), m_path);
        // A COMMIT refused as busy leaves the transaction open in SQLite; rolling back brings it
        // in line with m_inTransaction. m_error keeps the commit's error.
        rollback();
        return false;
    }
    m_inTransaction = false;
    return true;
}

void DbConnection::rollback()
{
    if (!m_inTransaction)
        return;
    QSqlQuery q(m_db);
    // The result is not needed: after some errors SQLite has already rolled back by itself, and
    // this statement then fails.
    q.exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
}

bool openJetCopy(const QString& path, const QString& connectionName, QString& error)
{
    QString why;
    const JetReader& reader = jetReader();
    if (!reader.available(why)) {
        error = path + QStringLiteral(": ") + LNG_Get_Text(586) + why;
        return false;
    }
    std::vector<JetTable> tables;
    if (!reader.readAll(path, tables, error)) {
        error = path + QStringLiteral(": ") + error;
        return false;
    }
    bool ok = false;
    {
        // The inner block ends this handle's life before removeDatabase() below. On success the
        // connection stays registered and open, because closing it would lose the memory database;
        // the caller has to remove it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            error = db.lastError().text();
        else if (!copyTables(db, tables, error))
            error = path + QStringLiteral(": ") + error;
        else
            ok = true;
        if (!ok)
            db.close();
    }
    if (!ok)
        QSqlDatabase::removeDatabase(connectionName);
    return ok;
}

// X.MDB gives X.mdb.bak, and a name with another ending keeps it: a.db gives a.db.mdb.bak.
QString jetBackupPath(const QString& path)
{
    const bool mdb = path.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive);
    return (mdb ? path.left(path.size() - 4) : path) + QStringLiteral(".mdb.bak");
}

bool convertJetToSqlite(const QString& path, QString& error)
{
    if (fileKind(path) != FileKind::Jet) {
        error = path + QStringLiteral(": not an Access file");
        return false;
    }
    QString why;
    const JetReader& reader = jetReader();
    if (!reader.available(why)) {
        error = path + QStringLiteral(": ") + LNG_Get_Text(586) + why;
        return false;
    }
    std::vector<JetTable> tables;
    if (!reader.readAll(path, tables, error))
        return false;
    const QString orig = jetBackupPath(path);
    if (QFileInfo::exists(orig)) {
        error = orig + QStringLiteral(" already exists");
        return false;
    }
    const QString temp = path + QStringLiteral(".converting");
    // A file left by an interrupted run would already hold tables, and CREATE TABLE would fail on
    // them.
    QFile::remove(temp);
    {
        const QString name = newConnectionName();
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(temp);
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                // One transaction for the whole copy spares a disk sync per row.
                db.transaction();
                ok = copyTables(db, tables, error) && db.commit();
                if (!ok)
                    db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        if (!ok) {
            QFile::remove(temp);
            return false;
        }
    }
    // The backup is complete before the original is replaced, so the Access data exists at every
    // moment under at least one name.
    if (!QFile::copy(path, orig)) {
        error = orig + QStringLiteral(": could not be written");
        QFile::remove(temp);
        return false;
    }
    // The temporary file lies in the same directory, so the rename stays within one file system.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        error = path + QStringLiteral(": could not be replaced");
        QFile::remove(temp);
        // Otherwise the next attempt would be refused because the backup exists.
        QFile::remove(orig);
        return false;
    }
    return true;
}

} // namespace kiv::db
