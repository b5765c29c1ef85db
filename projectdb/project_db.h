// The project databases while they are open: the two connections, one recordset per
// table, and the procedures that open, load and close them.
#pragma once

#include "projectdb/dbaccess/db_connection.h"
#include "projectdb/dbaccess/recordset.h"

#include <QString>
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

// The query of the CAN data points.
extern const QString kCanDpQuery;

// Finds the module type, opens both databases, reads every table, closes: 0 or the first
// non-zero status. Nothing is open afterwards.
int16_t DB_ADO_Load_Project_DB(const QString& projectFolder);
// Opens CAN_DP.mdb and the product's I/O definition database of the folder: 0 when the
// latter opened. gDB_Open is 1 afterwards in every case.
int16_t DB_ADO_Open_CANDP_IODEF(const QString& projectFolder);
// The I/O definition database (the file, or IO_DEF_<product>.MDB in the folder).
int16_t DB_ADO_Open_IODEF(const QString& path);
// CAN_DP.mdb (the file, or the one in the folder).
int16_t DB_ADO_Open_CANDP(const QString& path);
int16_t DB_ADO_Read_All_CANDP();
int16_t DB_ADO_Read_All_IODEF();
// The layout version of the folder's CAN_DP.mdb, read leniently (0 without DB_DATA); the
// shared connection is opened and closed again, gDB_Open left alone.
int16_t DB_ADO_Get_CANDP_Version(const QString& projectFolder, int16_t& version);
// Closes every open recordset and both connections; gDB_Open := 0.
void DB_ADO_Close_CANDP_IODEF();

// Closes everything without a message (resets).
void closeAllProjectDatabases();

namespace kiv::projectdb {
// A folder and a file name joined with "/".
QString joinPath(const QString& folder, const QString& name);
// A folder and a file name joined with "/", the file found without regard to case when it exists.
QString joinStoredPath(const QString& folder, const QString& name);
}
