// The Sontheim driver's message record, 20 bytes.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct Sontheim_CMSG {
    int32_t id = 0;
    uint8_t len = 0;
    uint8_t lost = 0;
    uint8_t extended = 0;   // 1 extended identifier
    uint8_t remote = 0;     // 1 remote frame
    uint8_t data[8] = {};
    int32_t timestamp = 0;
};
#pragma pack(pop)
static_assert(sizeof(Sontheim_CMSG) == 20, "Sontheim_CMSG is 20 bytes");
