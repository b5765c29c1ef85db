// PCAN Light back-end (PCAN-USB, PCAN-PCI): one device per driver library, no handle.
#pragma once

#include "can/adapters/adapter_operations.h"
#include "can/can_message.h"
#include <QString>
#include <cstdint>

namespace kiv::can::pcanlight {

// Open sequence after the library test: 0 open, 2 with errText.
int16_t start(int16_t adapter, int32_t code, int16_t channel, QString& errText);
int32_t read(int16_t adapter, CAN_Message& msg);
int32_t write(int16_t adapter, CAN_Message& msg);
int32_t reset(int16_t adapter);
int32_t close(int16_t adapter);
int32_t status(int16_t adapter);
int16_t baudChange(int16_t adapter, int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText);
bool wait(int16_t adapter, int timeoutMs);
// The family's table (both devices).
AdapterOperations operations();

} // namespace kiv::can::pcanlight
