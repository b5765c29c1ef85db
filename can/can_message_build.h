// Building CAN_Message records.
#pragma once

#include "can/can_message.h"
#include <QString>
#include <cstdint>
#include <initializer_list>

namespace kiv::can {

// A message with the identifier, type and data bytes; more than 8 bytes are cut to 8.
CAN_Message makeMessage(int32_t id, uint8_t msgType, std::initializer_list<uint8_t> data);
CAN_Message makeMessage(int32_t id, uint8_t msgType, const uint8_t* data, int length);

// A message whose data are read from hex text two characters at a time (a single last
// character when the length is odd); a pair's leading hex digits count, 0 when none.
// At most 8 bytes are taken.
CAN_Message hexTextToMessage(int32_t id, int16_t msgType, const QString& hexData);

} // namespace kiv::can

// One-line trace text of a message, e.g. "1FFFFFF1h L:6   20 10 01 02 03 04".
// A LEN above 8 is shown as it is and lowered to 8 in the record.
QString CAN_Msg_To_Text(CAN_Message& msg);
QString CAN_Msg_To_Text(const CAN_Message& msg);
