// The one CAN message record of the system; its first 14 bytes are the layout the
// PCAN drivers take as it stands.
#pragma once

#include <cstdint>

// Message types (MSGTYPE).
enum : uint8_t {
    MSGTYPE_STANDARD = 0x00,
    MSGTYPE_RTR = 0x01,
    MSGTYPE_EXTENDED = 0x02,
    MSGTYPE_STATUS = 0x80,
};

#pragma pack(push, 1)
struct CAN_Message {
    int32_t ID = 0;          // right-aligned: 11 bits standard, 29 bits extended
    uint8_t MSGTYPE = 0;     // MSGTYPE_*
    uint8_t LEN = 0;         // 0..8
    uint8_t DATA[9] = {};    // DATA[0..LEN-1] payload; DATA[8] is never sent
    uint8_t filler = 0;
};
#pragma pack(pop)
static_assert(sizeof(CAN_Message) == 16, "CAN_Message is 16 bytes");
