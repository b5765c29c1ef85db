// One open database file. SQLite files are read and written; an Access (Jet) file is read
// through the Jet reader into a copy in memory and cannot be saved until it is converted.
#pragma once

#include "projectdb/dbaccess/db_error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

class QSqlQuery;

namespace kiv::db {

struct ColumnInfo {
    QString name;
    QString type;
    QVariant defaultValue; // the default as a value, quotes of the SQL literal removed; Null: none
};

// What the first bytes of a file say it is.
enum class FileKind { Missing, Sqlite, Jet, Unknown };
FileKind fileKind(const QString& path);

// A name as an SQL identifier in double quotes.
QString quoteIdentifier(const QString& name);

class DbConnection {
public:
    DbConnection() = default;
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // How much of a SQLite file open() reads to find damage: the whole file, or only its
    // schema (for a file written batch by batch that was checked whole when it was made).
    enum class Check { Whole, Schema };
    // Opens the file: false and lastError() when it is missing, damaged, in use or unreadable.
    bool open(const QString& path, Check check = Check::Whole);
    // Rolls back an open transaction and closes; nothing when closed.
    void close();
    bool isOpen() const { return m_open; }
    bool readOnly() const { return m_readOnly; }
    FileKind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    const DbError& lastError() const { return m_error; }

    // User tables, and whether one of exactly that name exists.
    QStringList tables() const;
    bool tableExists(const QString& name) const;
    // Columns of a table in their order; empty when the table is missing.
    std::vector<ColumnInfo> columns(const QString& table) const;

    bool beginTransaction();
    bool commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Runs one statement with bound values; false and lastError() on failure. The layer's
    // own statements only: identifiers quoted, values bound.
    bool exec(const QString& sql, const QVariantList& values = {}, QSqlQuery* result = nullptr);
    QSqlDatabase& database() { return m_db; }

    // The error of a failed statement in the layer's terms.
    static DbError mapError(const class QSqlError& e, const QString& path);
    void setError(DbError e) { m_error = std::move(e); }

private:
    bool openSqlite(Check check);
    bool openJet();
    bool fail(DbErrorKind kind, const QString& text);

    QSqlDatabase m_db;
    QString m_name;
    QString m_path;
    FileKind m_kind = FileKind::Missing;
    bool m_open = false;
    bool m_readOnly = false;
    bool m_inTransaction = false;
    DbError m_error;
};

// Where the conversion keeps an Access file: <name>.mdb.bak beside it (X.MDB -> X.mdb.bak).
QString jetBackupPath(const QString& path);
// Writes the Access file as SQLite in its place (temporary file, rename) and keeps the
// original at jetBackupPath(path), never over an existing file there. False and the error
// text on failure; the file is unchanged then.
bool convertJetToSqlite(const QString& path, QString& error);

// Adds the SQLite connection connectionName on a database in memory that holds the tables and
// rows of the Access file at path, read through the Jet reader. False and the error text on
// failure; no connection is left then.
bool openJetCopy(const QString& path, const QString& connectionName, QString& error);

} // namespace kiv::db
