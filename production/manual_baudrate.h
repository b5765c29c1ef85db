// The user-defined CAN baud rate: asks for the bit-timing register value of a rate the
// baud table does not hold.
#pragma once

#include <cstdint>

// 0 with code set when the user accepts a value giving 1 to 1000 kbit/s (8 MHz clock);
// non-zero when the user cancels. proposal is shown first.
int16_t Get_Manual_Baudrate(int32_t& code, int32_t proposal);
