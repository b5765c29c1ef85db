// CAN-API 2 back-end: the system's client of a channel slot on a named net.
#pragma once

#include "can/adapters/adapter_operations.h"

namespace kiv::can::canapi2 {

// Returned by a read on a channel that is not open (a write there sends nothing and
// returns 0).
constexpr int32_t kNotOpen = 65536;

int16_t start(int16_t channel, QString& errText);
int32_t write(int16_t channel, CAN_Message& msg);
AdapterOperations operations();

} // namespace kiv::can::canapi2
