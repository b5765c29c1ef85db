// Log databases of the CAN monitor: the name of a new one, its making from the reference
// database (copied under a temporary name, then renamed; never over an existing log), the
// start checks of a recording, and the writes of the waiting rows (one transaction each).
#pragma once

#include "moduletest/modtest_receiver.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kiv::monitor {

// The default name of the reference database.
inline constexpr const char* kLogReferenceName = "CAN_TRACE_Auswertung_Structure.mdb";
// A reference database above this size is refused.
inline constexpr int64_t kLogReferenceLimit = 100 * 1000 * 1000;

// "CAN_TRACE_Auswertung_yyyyddMM_HHmmss.mdb" (day before month).
QString logDbFileName(const QDateTime& t);
// The path of a new log database in folder: that name, or "…_2.mdb", "…_3.mdb" … when the
// name is taken.
QString newLogDbPath(const QString& folder, const QDateTime& t);

// The reference copied to target under a temporary name in target's folder, then renamed to
// target. False with errText; no file is left then and an existing target is never replaced.
bool copyReference(const QString& reference, const QString& target, QString& errText);

// Makes a reference database (an SQLite file holding an empty tbl_Log_Import) at path.
bool makeLogReference(const QString& path, QString& errText);

struct RecordStart {
    QString reference;   // tbDbReference
    QString folder;      // tbPath
    QString cycleText;   // tbLogCycle
    bool minutes = false;
    int dpCount = 0;
};

struct RecordCheck {
    bool ok = false;
    QString message;     // refusal (title "chRecord", error icon)
    int32_t cycleSeconds = 0;
};

// Checks 2 to 7 of a recording start (the reference exists: check 1 is the window's).
// isLocked tells whether another program holds the file.
RecordCheck checkRecordStart(const RecordStart& in, const std::function<bool(const QString&)>& isUnlocked);

// Rows 0..count-1 into tbl_Log_Import of the log database at path in one transaction:
// 0 written; 3 failed (a box titled "Modultest_DB_Add_Log" said why, nothing written).
int16_t addLogRows(const QString& path, const std::vector<Modultest_Log_Row>& rows, int32_t count);
// Every row of tbl_Log_Import deleted: 0, or 3 (a box titled "Modultest_DB_Erase_Log").
int16_t eraseLogRows(const QString& path);

} // namespace kiv::monitor
