// The common pins of an I/O definition database (COMMON_PIN_DEF, from version 15) into
// gCOMMON_PIN_DEF and back, and the default records of new port, analog and common rows.
#pragma once

#include "projectdb/dbaccess/db_connection.h"

#include <cstdint>

// Reads the table (values whole, no comment cut): 0, or 3.
int16_t DB_ADO_Read_COMMON_PIN_DEF_STR();
// Replaces the table's rows by gCOMMON_PIN_DEF, gated by the version: 0, or 3.
int16_t DB_ADO_Save_COMMON_PIN_DEF_STR();
// Fills gPORT_PIN_DEF_Default, gANALOG_PIN_DEF_Default and gCOMMON_PIN_DEF_Default: built-in
// values below version 33, else the column defaults of the file: 0, or 3.
int16_t DB_ADO_Read_Default_Values_IO_DEF(kiv::db::DbConnection& connection, int16_t version);

namespace kiv::projectdb {
// A column default as a field receives it: trimmed, one enclosing pair of double or single
// quotes removed.
QString columnDefaultText(const QVariant& stored);
}
