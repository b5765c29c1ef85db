// The common read and save patterns of the table procedures: a table read into a shared
// array, and an array written back in one transaction.
#pragma once

#include "projectdb/db_reading.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/project_recordsets.h"

#include <QString>
#include <functional>
#include <vector>

namespace kiv::projectdb {

// What a read of a table without rows leaves: no rows (array emptied, count 0), or the
// array and its count exactly as they were.
enum class EmptyTable { NoRows, KeepRows };

// Reads every row of rs into arr (re-created, one element per row) through fill; count
// gets the number of rows; after a failure the rows filled so far. An empty table gives
// what `empty` says.
// 3 when the databases are closed (nothing touched) or the read failed (reported).
template <class T>
int16_t readRows(const QString& procedure, kiv::db::Recordset& rs, std::vector<T>& arr, int16_t& count,
                 const std::function<void(kiv::db::Recordset&, T&)>& fill, EmptyTable empty = EmptyTable::NoRows)
{
    if (gDB_Open != 1)
        return 3;
    int16_t filled = 0;
    bool recreated = false;
    try {
        needOpen(rs);
        if (rs.BOF() && rs.EOF_()) {
            if (empty == EmptyTable::NoRows) {
                arr.clear();
                count = 0;
            }
            return 0;
        }
        const int n = rs.RecordCount();
        arr.assign(size_t(n), T{});
        recreated = true;
        need(rs.MoveFirst(), rs);
        for (int i = 0; i < n; ++i) {
            fill(rs, arr[size_t(i)]);
            filled = int16_t(i + 1);
            if (i < rs.RecordCount() - 1)
                need(rs.MoveNext(), rs);
        }
        count = int16_t(n);
        return 0;
    } catch (const kiv::db::DbFailure& f) {
        if (recreated)
            count = filled;
        kiv::db::reportProcedureError(procedure, f.error.text);
        return 3;
    }
}

// Replaces the table's rows by elements 0..count-1 of arr, each put by put into a new row,
// in one transaction (a chain's, when one runs): on failure the file is left as it was
// and the recordset read anew.
template <class T>
int16_t saveRows(const QString& procedure, kiv::db::DbConnection& conn, kiv::db::Recordset& rs, std::vector<T>& arr,
                 int count, const std::function<void(kiv::db::Recordset&, T&)>& put)
{
    if (gDB_Open != 1)
        return 3;
    try {
        needOpen(rs);
        if (count < 0 || size_t(count) > arr.size())
            throw kiv::db::DbFailure(QStringLiteral("Subscript out of range"));
        kiv::db::TransactionScope tx(conn);
        if (!tx.ok())
            throw kiv::db::DbFailure(conn.lastError());
        try {
            if (!(rs.BOF() && rs.EOF_())) {
                need(rs.MoveFirst(), rs);
                while (!rs.EOF_()) {
                    need(rs.Delete(), rs);
                    need(rs.MoveNext(), rs);
                }
            }
            for (int i = 0; i < count; ++i) {
                need(rs.AddNew(), rs);
                put(rs, arr[size_t(i)]);
                need(rs.Update(), rs);
            }
            if (!tx.commit())
                throw kiv::db::DbFailure(conn.lastError());
        } catch (...) {
            tx.rollback();
            rs.reopen();
            throw;
        }
        return 0;
    } catch (const kiv::db::DbFailure& f) {
        kiv::db::reportProcedureError(procedure, f.error.text);
        return 3;
    }
}

} // namespace kiv::projectdb
