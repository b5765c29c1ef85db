/*
 * Groups changes into transactions that are rolled back on destruction unless they were ended
 * before. TransactionScope handles one connection and joins a transaction already running, whose
 * end it leaves to the owner. SaveChain handles several, and the first non-zero status noted makes
 * finish roll back.
 */
#include "projectdb/dbaccess/save_chain.h"

namespace kiv::db {

TransactionScope::TransactionScope(DbConnection& connection) : m_conn(connection)
{
    if (m_conn.inTransaction()) {
        m_ok = true;
        return;
    }
    m_own = m_ok = m_conn.beginTransaction();
}

TransactionScope::~TransactionScope()
{
    if (m_own && !m_done)
        m_conn.rollback();
}

bool TransactionScope::commit()
{
    m_done = true;
    // A joined scope returns true without committing anything.
    return !m_own || m_conn.commit();
}

void TransactionScope::rollback()
{
    if (m_own && !m_done)
        m_conn.rollback();
    m_done = true;
}

SaveChain::SaveChain(std::vector<DbConnection*> connections) : m_conns(std::move(connections)) {}

SaveChain::~SaveChain()
{
    if (!m_done)
        for (DbConnection* c : m_conns)
            if (c && c->isOpen())
                c->rollback();
}

bool SaveChain::begin()
{
    // Connections begun before a failure stay in their transaction until finish or the destructor
    // rolls them back.
    for (DbConnection* c : m_conns)
        if (c && c->isOpen() && !c->beginTransaction()) {
            m_error = c->lastError();
            m_status = 3;
            return false;
        }
    return true;
}

int16_t SaveChain::note(int16_t status)
{
    if (m_status == 0)
        m_status = status;
    return m_status;
}

int16_t SaveChain::finish()
{
    m_done = true;
    for (DbConnection* c : m_conns) {
        if (!c || !c->isOpen())
            continue;
        if (m_status != 0) {
            c->rollback();
        } else if (!c->commit()) {
            // The status now makes the loop roll back the connections that follow instead of
            // committing them.
            m_error = c->lastError();
            m_status = 3;
        }
    }
    if (m_status != 0)
        for (DbConnection* c : m_conns)
            if (c && c->isOpen())
                c->rollback();
    return m_status;
}

} // namespace kiv::db
