// Reading a CAN symbol file (formats 3.1 and 5.0) into the shared CAN tables.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Reads the file into gCAN_Block, gCAN_DP and gEnum_List (each replaced whole), with the
// project filter of gProjectName and, when the filter left nothing, once more without it.
// Sets gCANDP_Sym_ChangeDate (ISO 8601) and gSymFormat50. 0 success; 4 failure, with every
// table and value as before. Enumerations are read while gCANDP_Enum_Read_Active is 1, their
// members prefixed while gCANDP_Enum_Prefix is 1.
int16_t loadSymFile(const QString& path);

// One reading: 0 complete, 4 when the file does not exist or an error stopped the reading.
// skipped: the blocks the project filter left out (0 with noFilter).
int16_t readSymFileProc(const QString& path, bool noFilter, int32_t& skipped);

namespace kiv::sym {

// What one reading gives: the tables and the values loadSymFile sets.
struct SymTables {
    CanBlockList blocks;
    CanDpList dps;
    EnumList enums;
    QString changeDate; // the file's last change, ISO 8601 to the second
    int16_t format50 = 0;
    // One line per signal that several pages of a message carry under one name and that
    // got a name per page: the message, the name in the file and the new names.
    QStringList renamed;
};
// loadSymFile into tables of the caller's; the shared tables stay as they are (for callers
// that save the result first and take it only when the save worked). A reading that renamed
// signals says so in a box (the renamed lines).
int16_t loadSymTables(const QString& path, SymTables& out);
// readSymFileProc into tables of the caller's.
int16_t readSymTables(const QString& path, bool noFilter, int32_t& skipped, SymTables& out);
// Puts a reading into gCAN_Block, gCAN_DP, gEnum_List, gCANDP_Sym_ChangeDate and gSymFormat50.
void takeSymTables(SymTables&& tables);

} // namespace kiv::sym
