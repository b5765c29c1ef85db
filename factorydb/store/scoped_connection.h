// One connection to a factory or log store for the length of one call: opened by the
// constructor, closed and removed when it goes out of scope. Statements take their values
// as bound parameters only; rows come back in memory.
#pragma once

#include "factorydb/store/answer_watch.h"
#include "factorydb/store/store_spec.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace kiv::factorydb::store {

// Rows of one query, in memory; columns are found without regard to case.
struct Rows {
    QStringList columns;
    std::vector<QVariantList> values;

    size_t size() const { return values.size(); }
    bool empty() const { return values.empty(); }
    int column(const QString& name) const;  // -1 when absent
};

struct QueryResult {
    bool ok = false;
    QString error;  // masked
    QString code;   // the store's own error code
    Rows rows;
};

struct ExecResult {
    bool ok = false;
    QString error;  // masked
    QString code;   // the store's own error code
    int affected = 0;
    // The store refused because another writer holds it or it is read-only.
    bool locked = false;
};

class ScopedConnection {
public:
    explicit ScopedConnection(const StoreSpec& spec);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    bool isOpen() const { return m_open; }
    // Why the store did not open (masked), and the store's own error code for it.
    const QString& error() const { return m_error; }
    const QString& errorCode() const { return m_errorCode; }
    const StoreSpec& spec() const { return m_spec; }
    QSqlDriver::DbmsType dialect() const;
    // SQLite, also through an ODBC driver.
    bool isSqlite() const { return m_sqlite; }
    // An Access (Jet) file: read through a copy in memory, every write refused.
    bool isReadOnly() const { return m_readOnly; }
    QSqlDatabase& database() { return m_db; }

    // A table or column name quoted by the driver, so that its case holds on every back-end.
    QString ident(const QString& name) const;

    QueryResult query(const QString& sql, const QVariantList& binds = {});
    ExecResult exec(const QString& sql, const QVariantList& binds = {});

    // A time as this store keeps it: sortable text on SQLite, a timestamp on servers.
    QVariant dateValue(const QDateTime& t) const;

    // Names of the base tables of the store (of the current schema on servers), exact case.
    QueryResult tableNames();

    // The sockets of a server connection, which a statement that gets no answer within
    // kServerAnswerSeconds shuts down (empty for a file store).
    const SocketList& serverSockets() const { return m_sockets; }

private:
    StoreSpec m_spec;
    QString m_name;
    QSqlDatabase m_db;
    bool m_open = false;
    bool m_sqlite = false;
    bool m_readOnly = false;
    QString m_error;
    QString m_errorCode;
    SocketList m_sockets;
};

// A transaction over one connection, rolled back unless committed. On SQLite it takes the
// write lock at once (BEGIN IMMEDIATE), so that a read-then-write is serialised.
class Transaction {
public:
    explicit Transaction(ScopedConnection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return m_active; }
    const QString& error() const { return m_error; }
    bool locked() const { return m_locked; }
    // The store's own error code of the failed begin or commit.
    const QString& errorCode() const { return m_code; }
    bool commit();

private:
    ScopedConnection& m_c;
    bool m_active = false;
    bool m_locked = false;
    QString m_error;
    QString m_code;
};

// Whether a store error means "in use by another writer or read-only".
bool isLockError(const QString& nativeCode, const QString& text);
// Whether an SQLite error means that another connection holds the file for the moment
// (busy or locked, extended codes included), so that the same work may succeed later;
// a read-only or damaged file is not.
bool isBusyError(const QString& nativeCode, const QString& text);

} // namespace kiv::factorydb::store
