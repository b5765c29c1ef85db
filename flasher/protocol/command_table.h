// Building CAN messages, the bootloader identifiers and the command table.
#pragma once

#include "can/can_message.h"
#include <cstdint>
#include <initializer_list>

// Fills msg: ID, MSGTYPE, LEN = number of values (above 8 count as 8), DATA(0..LEN-1).
// Data bytes beyond LEN are left as they are. A value outside 0..255 leaves the record
// untouched and gives false.
bool CAN_Msg_Build(CAN_Message& msg, int32_t id, int16_t msgType, std::initializer_list<int> data);
inline bool CAN_Msg_Build(CAN_Message& msg, int32_t id, int16_t msgType)
{
    return CAN_Msg_Build(msg, id, msgType, std::initializer_list<int>{});
}
template <typename... V>
inline bool CAN_Msg_Build(CAN_Message& msg, int32_t id, int16_t msgType, V... values)
{
    return CAN_Msg_Build(msg, id, msgType, std::initializer_list<int>{int(values)...});
}

// Sets the derived identifiers and gBlMsgType (2 when extFlag > 0, else 0), then rebuilds
// the command table. An identifier beyond the signed 32-bit range changes nothing and
// gives false.
bool SetBootloaderIDs(int32_t baseId, int16_t extFlag, int16_t nibble);

// Builds the command table for the active generation (gFlasherOld).
void Build_Command_Table();
