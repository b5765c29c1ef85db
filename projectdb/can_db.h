// The project's CAN database CAN_DP.mdb: its DB_DATA row, blocks, data points and gateway
// routes, read into the shared tables with their derived fields and written back.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"

#include <QString>
#include <cstdint>

int16_t DB_ADO_Read_CAN_DB_DATA_STR();
int16_t DB_ADO_Read_CAN_BLOCK_STR();
int16_t DB_ADO_Read_CAN_DP_STR();
int16_t DB_ADO_Read_CAN_GATEWAY_STR();

int16_t DB_ADO_save_CAN_BLOCK_STR();
int16_t DB_ADO_Save_CAN_DP();
int16_t DB_ADO_Save_CAN_GATEWAY_STR();
int16_t DB_ADO_Save_CAN_DB_DATA_STR();

namespace kiv::projectdb {
// gCANDP_DB_Version converted strictly; a text that is no number fails (DbFailure).
int canDpVersion();
// Hexadecimal number at the start of the text (blanks ignored); 0 when none.
double hexLeadingNumber(const QString& text);
// The identifier's value: upper-cased, every "0X" removed, read as hexadecimal.
int32_t canIdValue(const QString& canId);
// A multiplexer value: hexadecimal when it holds "0X" (any case), else decimal.
int32_t muxValue(const QString& muxVal);
// The Enums text of the first count enumerations; false and the error for a value outside
// -32768..65535 or a list shorter than count.
bool buildEnumsText(const EnumList& list, int count, QString& text, QString& error);
} // namespace kiv::projectdb
