// The EEPROM index names, the user-variable names (from version 9) and the drawing
// numbers (from version 29) of an I/O definition database.
#pragma once

#include <cstdint>

// Each reads its table into its list (an empty table: one empty element, count 0): 0, or 3.
int16_t DB_ADO_Read_EEPROM_INDEX_DEF_STR();
int16_t DB_ADO_Read_USERVAR_INDEX_DEF_STR();
int16_t DB_ADO_Read_ZNR_TNR_DEF_STR();
// Each replaces its table's rows by its list (empty texts stored as one blank): 0, or 3.
int16_t DB_ADO_Save_EEPROM_INDEX_DEF_STR();
int16_t DB_ADO_Save_USERVAR_INDEX_DEF_STR();
int16_t DB_ADO_Save_ZNR_TNR_DEF_STR();
