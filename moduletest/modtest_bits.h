// Bit fields of a CAN message's data bytes, in Intel or Motorola byte order.
#pragma once

#include "can/can_message.h"

#include <QString>
#include <cstdint>

// The field of length bits (1 to 32) at startBit as an unsigned pattern. Byte order 1 is
// Motorola (bits counted from the most significant bit of DATA[0] downward, the start bit
// names the field's most significant bit), anything else Intel (from the least significant
// bit of DATA[0] upward). 0 with bits set; 6 with errText when the field does not fit into
// DATA[0..8] or the length is outside 1..32.
int16_t CAN_Msg_Get_Bits(const CAN_Message& msg, int32_t startBit, int32_t length, int32_t byteOrder,
                         uint32_t& bits, QString* errText = nullptr);

namespace kiv::moduletest {
// The bits of the data bytes that the field of CAN_Msg_Get_Bits occupies, bit 8*k+j of the
// result being bit j of DATA[k]: Intel from startBit upward, Motorola (byte order 1) the
// positions startBit to startBit+length-1 counted from the most significant bit of DATA[0]
// downward. Positions beyond DATA[7] are left out; 0 for a start below 0 or a length
// outside 1..32.
uint64_t fieldBits(int32_t startBit, int32_t length, int32_t byteOrder);
} // namespace kiv::moduletest
