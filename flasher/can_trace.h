// Trace texts of CAN messages and the hand-over of sent and received messages to the trace.
#pragma once

#include "can/can_message.h"
#include <QString>
#include <cstdint>

// One-line trace text of a message.
QString CAN_Msg_To_Text(const CAN_Message& msg);
// Adds the message to the trace lists when tracing is on (direction 0 sent, 1 received).
void CAN_Trace_Msg(const CAN_Message& msg, uint8_t direction);
