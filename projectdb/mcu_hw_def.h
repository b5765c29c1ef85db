// The module description row MCU_HW_DEF of an I/O definition database: reading it into
// gMCU_HW_DEF (which also selects the controller family) and writing it back.
#pragma once

#include <QString>
#include <cstdint>

// Reads the first row of the open I/O definition database: 0, or 3.
int16_t DB_ADO_Read_MCU_HW_def();
// Writes gMCU_HW_DEF into the first row, gated by its DB_Version: 0, or 3.
int16_t DB_ADO_Save_MCU_HW_def();
// Adds the part number to the file's Infor_Teilenummer list (whole comma entries compared).
int16_t DB_ADO_Save_MCU_HW_def_Infor_Teilenummer(const QString& path, const QString& partNumber);
// Writes into the file: what 0 the project text (and script), 1 the script-active flag.
int16_t DB_ADO_Save_MCU_HW_def_Project_Info(const QString& path, int16_t what);

namespace kiv::projectdb {
// The mask text after reading: hexadecimal text of the file as a decimal text (kept when it
// is no hexadecimal number).
QString canMaskFromFile(const QString& stored);
// Whether the part number is an entry of the comma-separated list.
bool partNumberListed(const QString& list, const QString& partNumber);
}
