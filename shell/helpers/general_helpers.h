// Bootloader identifier texts with their counting digit, the identifier block written to a
// module, the library feature level and system sounds.
#pragma once

#include <optional>

#include <QString>
#include <array>
#include <cstdint>

// Parses an identifier text with exactly one "X" (upper-cased in place): 0 parsed,
// 33 not exactly one "X", 34 not hexadecimal. valueText is the trimmed text with the "X"
// read as "0"; nibble is the number of characters after the "X"; extended is 1 for a
// value of 7FF hex or more.
int32_t Parse_BL_ID_Text(QString& text, QString& valueText, int32_t& extended, int32_t& nibble);
// The identifier text of a value: 8 digits when extended, else 3, with "X" at the
// counting-digit position.
QString Format_BL_ID_Text(const QString& hexText, int16_t extended, int16_t nibble);
// Fills the six-byte identifier block and returns its checksum byte 5.
uint8_t Build_Module_Address_Bytes(int32_t value, int32_t extended, int32_t nibble,
                                   std::array<uint8_t, 6>& bytes);
// Feature level 0..6 of the operating-system library of a controller family.
int16_t Get_Lib_Feature_Level(int16_t family, int16_t libVersion);
// Plays the system sound of index 0..15 without waiting; other indexes do nothing.
void Play_System_Sound(int32_t& index);

namespace kiv::helpers {
// A text that reads as a number ("3", " 3.5 ", "-2", "1e2"), in the C locale; nullopt else.
std::optional<double> numericValue(const QString& text);
// Rounded to an integer, halves to the even neighbour.
int roundHalfEven(double value);
// The alias of a system sound index, "" outside 0..15.
QString systemSoundAlias(int32_t index);
// Tests: what plays a sound (the default beeps).
void setSoundPlayer(void (*player)(const QString& alias));
}
