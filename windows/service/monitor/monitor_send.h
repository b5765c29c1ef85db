// One frame of the CAN monitor's send panel onto the channel the system window opened.
#pragma once

#include "can/can_message.h"

#include <QString>
#include <cstdint>

namespace kiv::monitor {

// 0 sent (and traced); else the adapter's code with its text (the channel's state text when
// the channel is not open).
int32_t sendMonitorFrame(CAN_Message& frame, QString& errText);

} // namespace kiv::monitor
