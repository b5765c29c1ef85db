// Reading and writing a module's EEPROM over the bootloader protocol: byte blocks, texts
// and typed values. The module must be addressed first.
// Results: 0 ok, 1 time-out (errText set), 5 refused by the module.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Reads count bytes from start into data[0..count-1] (data grows when shorter).
// 5 (NEW): the module answered on the answer identifier; errText unchanged.
int16_t read_HCS08_EEPromdaten_Bytefeld(int32_t start, std::vector<uint8_t>& data, int32_t count,
                                        int16_t retries, int16_t silent, QString& errText);
// Reads count bytes as a text of count characters; 00h and FFh become blanks.
int16_t read_HCS08_EEPromdaten(int32_t start, QString& text, int32_t count, int16_t retries,
                               int16_t silent, QString& errText);
// Writes data[0..count-1] from start. 5 (NEW): a data frame was refused; errText then
// holds the module error text.
int16_t save_HCS08_EEPromdaten_Bytefeld(int32_t start, const std::vector<uint8_t>& data,
                                        int32_t count, int16_t area, int16_t retries,
                                        int16_t silent, QString& errText);
// Writes the first count characters of text (Windows-1252), one byte each.
int16_t save_HCS08_EEPromdaten(int32_t start, const QString& text, int32_t count, int16_t area,
                               int16_t retries, int16_t silent, QString& errText);

// Typed values: "INTEGER" 2, "LONG" 4, "BYTE"/"CHAR" 1 bytes (any case); byteOrder 0 =
// most significant byte first. The value is set in every case (missing bytes count 0).
int16_t read_Modul_Value(int32_t address, int32_t& value, const QString& typeName,
                         int16_t retries, int16_t silent, QString& errText, int16_t byteOrder);
int16_t read_Modul_Value(int32_t address, int16_t& value, const QString& typeName,
                         int16_t retries, int16_t silent, QString& errText, int16_t byteOrder);
// The value is rounded half to even; values outside -2^31 .. 2^32-1 are refused with
// result 1 and nothing is sent.
int16_t save_Modul_Value(int32_t address, double value, const QString& typeName, int16_t area,
                         int16_t retries, int16_t silent, QString& errText, int16_t byteOrder);

namespace kiv::protocol {
// Size in bytes of a typed value name; 0 for an unknown name.
int typeSize(const QString& typeName);
}
