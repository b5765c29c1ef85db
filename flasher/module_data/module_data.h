// A module's identification block (EEPROM 4..159) to and from a factory-data record, and
// the field compare of two records. The module is addressed through gMsgAddress.
#pragma once

#include "records/werksdaten.h"

#include <QString>
#include <cstdint>
#include <functional>

// Mode 1 reads the whole block, any other mode only the bootloader settings, module name
// and the values the module maintains. 0 ok, else the first failing addressing or read
// result with its errText; the record is then unchanged.
int32_t Modul_Daten_Read(WERKSDATEN_STR& rec, int16_t mode, int16_t silent, QString& errText);
// Mode 1 writes identity and settings, mode 2 also the watchdog time-out and the reset
// counters, any other mode only module name, bootloader identifier and baud. rec.Pruefdatum
// becomes its 8-character form. 0 ok, else the first failing result; fields written
// before it stay written.
int32_t Modul_Daten_Write(WERKSDATEN_STR& rec, int16_t mode, int16_t silent, QString& errText);
// a: read back from the module, b: what was to be written. 6 when a field differs (names
// then lists them, each followed by a blank), 0 otherwise (names unchanged).
int16_t Modul_Daten_Compare(const WERKSDATEN_STR& a, const WERKSDATEN_STR& b, QString& names);

