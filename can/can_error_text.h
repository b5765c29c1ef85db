// The texts of adapter error codes.
#pragma once

#include <QString>
#include <cstdint>

// The text of a driver code for the selected adapter family ("n/a" forms for unknown codes).
QString CAN_Error_Text(int32_t code, int16_t slot);
