// Saves hold one transaction per database file: a single save commits its own; a chain
// of saves commits only when every status was 0, else every file is left as it was.
#pragma once

#include "projectdb/dbaccess/db_connection.h"

#include <cstdint>
#include <vector>

namespace kiv::db {

// One save's share: begins a transaction unless one is already running (a chain's), and
// commits only the one it began.
class TransactionScope {
public:
    explicit TransactionScope(DbConnection& connection);
    ~TransactionScope();
    bool ok() const { return m_ok; }
    // Commits when this scope began the transaction; false and the connection's error on failure.
    bool commit();
    // Rolls back now when this scope began the transaction.
    void rollback();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

private:
    DbConnection& m_conn;
    bool m_own = false;
    bool m_ok = false;
    bool m_done = false;
};

class SaveChain {
public:
    explicit SaveChain(std::vector<DbConnection*> connections);
    ~SaveChain(); // rolls back what is still open
    // Begins on every open connection; false when one cannot (the error in error()).
    bool begin();
    // Adds a status; the first non-zero one is kept.
    int16_t note(int16_t status);
    int16_t status() const { return m_status; }
    // Commits every file when all statuses were 0, else rolls all back; the final status.
    int16_t finish();
    const DbError& error() const { return m_error; }
    SaveChain(const SaveChain&) = delete;
    SaveChain& operator=(const SaveChain&) = delete;

private:
    std::vector<DbConnection*> m_conns;
    int16_t m_status = 0;
    bool m_done = false;
    DbError m_error;
};

} // namespace kiv::db
