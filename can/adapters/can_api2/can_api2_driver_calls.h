// The CAN-API 2 driver library's functions, resolved once per library generation. Each
// function of a library that cannot be loaded answers 0x200 (no driver).
#pragma once

#include "can/can_message.h"
#include <cstdint>

namespace kiv::can::canapi2 {

struct DriverCalls {
    int32_t (*setDeviceName)(const char*);
    int32_t (*registerClient)(const char*, uint32_t, uint8_t*);
    int32_t (*connectToNet)(uint8_t, const char*, uint8_t*);
    int32_t (*disconnectFromNet)(uint8_t, uint8_t);
    int32_t (*removeClient)(uint8_t);
    int32_t (*resetClient)(uint8_t);
    int32_t (*removeNet)(uint8_t);
    int32_t (*status)(uint8_t);
    int32_t (*getClientParam)(uint8_t, int32_t, void*, uint32_t);
    int32_t (*getNetParam)(uint8_t, int32_t, void*, uint32_t);
    int32_t (*setNetParam)(uint8_t, int32_t, uint32_t);
    int32_t (*setHwParam)(uint8_t, int32_t, uint32_t);
    int32_t (*setClientFilter)(uint8_t, uint8_t, int32_t, uint32_t, uint32_t);
    int32_t (*registerNet)(uint8_t, const char*, uint8_t, uint16_t);
    int32_t (*read)(uint8_t, CAN_Message*, uint8_t*, uint32_t*);
    int32_t (*write)(uint8_t, uint8_t, CAN_Message*, uint32_t);
};

constexpr int32_t kNoDriver = 0x200;

// The calls of the library in use; the registry folder handed to it first.
const DriverCalls& calls();
// Whether the library can be loaded (the library test).
bool libraryPresent();
// The bus of a net: the transport of the slot (set by the first slot that connects to it).
void setNetTransport(uint8_t net, int16_t slot);
// Waits up to timeoutMs for a frame for the client.
bool waitClient(uint8_t client, int timeoutMs);

} // namespace kiv::can::canapi2
