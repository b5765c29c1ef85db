// The project databases' two connections, one recordset per table, their open flag, and
// closing them.
#pragma once

#include "platform/state/global_list.h"
#include "projectdb/dbaccess/db_connection.h"
#include "projectdb/dbaccess/recordset.h"

#include <cstdint>

extern kiv::db::DbConnection gConn_IODEF;
extern kiv::db::DbConnection gConn_CANDP;
extern kiv::db::Recordset gRS_CAN_DP;
extern kiv::db::Recordset gRS_CAN_BLOCK;
extern kiv::db::Recordset gRS_CAN_BAUDRATE;
extern kiv::db::Recordset gRS_DB_DATA;
extern kiv::db::Recordset gRS_CAN_GATEWAY;
extern kiv::db::Recordset gRS_PORT_PIN_DEF;
extern kiv::db::Recordset gRS_ANALOG_PIN_DEF;
extern kiv::db::Recordset gRS_MCU_HW_DEF;
extern kiv::db::Recordset gRS_CAN_BAUDRATEN_DEF;
extern kiv::db::Recordset gRS_PWM_PIN_DEF;
extern kiv::db::Recordset gRS_EEPROM_INDEX_DEF;
extern kiv::db::Recordset gRS_USERVAR_INDEX_DEF;
extern kiv::db::Recordset gRS_COMMON_PIN_DEF;
extern kiv::db::Recordset gRS_VARIANTEN_DEF;
extern kiv::db::Recordset gRS_ZNR_TNR_DEF;

#define KIV_PROJECTDB_OPEN_GLOBALS(X) \
    X(int16_t, gDB_Open, 0) /* 1 while the project databases are open */

KIV_DECLARE_GLOBALS(KIV_PROJECTDB_OPEN_GLOBALS)

// Closes everything without a message (resets).
void closeAllProjectDatabases();

namespace kiv::projectdb {
// The recordsets of CAN_DP.mdb and its connection closed.
void closeCanDp();
// The recordsets of the I/O definition database and its connection closed.
void closeIoDef();
} // namespace kiv::projectdb
