// The user-defined CAN baud rate: a rate in kBit/s turned into a bit-timing register word,
// which the user accepts or replaces by one typed in hex.
#pragma once

#include <cstdint>

// 0 with code set (a 16-bit word, sign-extended) when a word was chosen; 6 when the user
// cancelled, code unchanged. The first question proposes the rate of currentCode.
int16_t Get_Manual_Baudrate(int32_t& code, int32_t currentCode);
