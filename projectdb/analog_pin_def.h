// The analog pins of an I/O definition database (ANALOG_PIN_DEF) into gANALOG_PIN_DEF and back.
#pragma once

#include <cstdint>

// Reads the table: names and duplicates derived; 0, or 3.
int16_t DB_ADO_Read_ANALOG_PIN_DEF_STR();
// Replaces the table's rows by gANALOG_PIN_DEF, gated by the version: 0, or 3.
int16_t DB_ADO_Save_ANALOG_PIN_DEF_STR();
