// The digital port pins of an I/O definition database (PORT_PIN_DEF) into gPORT_PIN_DEF
// and back.
#pragma once

#include <cstdint>

// Reads the table: names, duplicates and the input count derived; 0, or 3.
int16_t DB_ADO_Read_PORT_PIN_DEF_STR();
// Replaces the table's rows by gPORT_PIN_DEF, gated by the version: 0, or 3.
int16_t DB_ADO_Save_PORT_PIN_DEF_STR();
