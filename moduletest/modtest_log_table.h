// The log table tbl_Log_Import of a module-test log database.
#pragma once

#include "moduletest/modtest_receiver.h"

#include <QString>
#include <cstdint>

namespace kiv::db { class DbConnection; }

namespace kiv::moduletest {

// Makes the table when the database has none. False with errText.
bool createModtestLogTable(kiv::db::DbConnection& db, QString& errText);

// Rows 0..count-1 as rows of tbl_Log_Import (Time_ms 0, MType "Rx"), in one transaction:
// 0 written; 6 with errText and nothing written.
int16_t writeModtestLogRows(kiv::db::DbConnection& db, const std::vector<Modultest_Log_Row>& rows,
                            int32_t count, QString& errText);

// The same into the database file at path, opened for this write only.
int16_t writeModtestLogFile(const QString& path, const std::vector<Modultest_Log_Row>& rows, int32_t count,
                            QString& errText);

} // namespace kiv::moduletest
