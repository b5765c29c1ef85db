// Table procedures the load chains call whose tables are not read by this build yet: each
// reads nothing and returns 0, so that the chains run.
#pragma once

#include "projectdb/dbaccess/db_connection.h"

#include "projectdb/can_baudrate.h"
#include "projectdb/can_db.h"
#include "projectdb/module_types.h"

#include <QString>
#include <cstdint>

int16_t DB_ADO_Read_Default_Values_IO_DEF(kiv::db::DbConnection& connection, int16_t version);
int16_t DB_ADO_Read_PORT_PIN_DEF_STR();
int16_t DB_ADO_Read_ANALOG_PIN_DEF_STR();
int16_t DB_ADO_Read_PWM_PIN_DEF_STR();
int16_t DB_ADO_Read_EEPROM_INDEX_DEF_STR();
int16_t DB_ADO_Read_USERVAR_INDEX_DEF_STR();
int16_t DB_ADO_Read_COMMON_PIN_DEF_STR();
int16_t DB_ADO_Read_VARIANTEN_DEF_STR();
int16_t DB_ADO_Read_ZNR_TNR_DEF_STR();
