// The procedures that open, read and close the project databases.
#pragma once

#include <QString>
#include <cstdint>

// The query of the CAN data points.
extern const QString kCanDpQuery;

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

namespace kiv::projectdb {
// A folder and a file name joined with "/".
QString joinPath(const QString& folder, const QString& name);
// A folder and a file name joined with "/", the file found without regard to case when it exists.
QString joinStoredPath(const QString& folder, const QString& name);
}
