/*
 * None of these bodies touches a row list or a count, so callers see what they set beforehand, as
 * DB_ADO_Get_IO_DEF_ProdInfo does by zeroing gVARIANTEN_DEF_Count.
 */
#include "projectdb/pending_tables.h"

int16_t DB_ADO_Read_Default_Values_IO_DEF(kiv::db::DbConnection&, int16_t) { return 0; }
int16_t DB_ADO_Read_PORT_PIN_DEF_STR() { return 0; }
int16_t DB_ADO_Read_ANALOG_PIN_DEF_STR() { return 0; }
int16_t DB_ADO_Read_PWM_PIN_DEF_STR() { return 0; }
int16_t DB_ADO_Read_EEPROM_INDEX_DEF_STR() { return 0; }
int16_t DB_ADO_Read_USERVAR_INDEX_DEF_STR() { return 0; }
int16_t DB_ADO_Read_COMMON_PIN_DEF_STR() { return 0; }
int16_t DB_ADO_Read_VARIANTEN_DEF_STR() { return 0; }
int16_t DB_ADO_Read_ZNR_TNR_DEF_STR() { return 0; }
