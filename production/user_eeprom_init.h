// User-EEPROM init strings of a sales article: a count of bytes to clear from 200h, or a
// list of address=value assignments; and the number parser they use.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One block to write: the user-EEPROM address and the bytes from there.
struct USER_EEPROM_INIT_STR {
    int32_t Address = 0;
    std::vector<uint8_t> Data;

    bool operator==(const USER_EEPROM_INIT_STR&) const = default;
};

// Each byte as two upper-case hex digits, blank-separated ("0A 1B 2C").
QString Bytes_To_Hex_Text(const std::vector<uint8_t>& bytes);

// 0 valid (entries filled; none when there is nothing to write), 5 invalid (errText).
int16_t Check_EEPROM_Init_String(const QString& text, std::vector<USER_EEPROM_INIT_STR>& entries, QString& errText);

// A decimal, 0x.. or ..h number, optionally with a length in brackets ("0x12[2]").
// wantLength: byteCount becomes the bytes the number takes (1 to 4), else the text is
// refused. 0 valid, 5 invalid.
int16_t Parse_EEPROM_Value(const QString& text, int32_t& value, int16_t wantLength, int16_t& byteCount);

namespace kiv::production {
// The user EEPROM spans 0 to kUserEepromEnd.
constexpr int32_t kUserEepromEnd = 2047;
// The byteCount low bytes of value, most significant first.
std::vector<uint8_t> valueBytes(int32_t value, int byteCount);
}
