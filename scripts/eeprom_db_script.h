// A stored EEPROM configuration of an EEPROM database turned into EEPROM_WRITE script lines.
#pragma once

#include <QString>
#include <cstdint>

// Lets the user choose one configuration of table EEPROM_DATA and gives its values as
// EEPROM_WRITE lines (joined by CR LF): 0 built; 7 cancelled, no configuration or
// inconsistent data (each with its box); 6 no file, not opened, no table EEPROM_DATA, the
// chosen row gone, or an unexpected failure. script changes only on 0.
int16_t DB_ADO_Get_EEPROM_DB_String(const QString& path, QString& script);

namespace kiv::scripts {
// The lines of one configuration: values and lengths as stored (tab-separated). Each line's
// address is the byte offset of its first value. 0 with script; 7 with the message when
// the pieces do not agree or a length is unknown; 6 when the offset passes 32767.
int16_t eepromLinesFromData(const QString& data, const QString& lengths, QString& script, QString& message);
}
