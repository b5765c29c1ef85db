// A simulator message as a virtual-bus frame and back (at most 8 data bytes go on the bus).
#pragma once

#include "can/can_message.h"
#include "can/transport/can_frame.h"

namespace kiv::sim {

inline kiv::can::CanFrame frameOfMessage(const CAN_Message& msg)
{
    kiv::can::CanFrame f;
    f.id = uint32_t(msg.ID);
    f.extended = msg.MSGTYPE & MSGTYPE_EXTENDED;
    f.remote = msg.MSGTYPE & MSGTYPE_RTR;
    f.dlc = msg.LEN > 8 ? 8 : msg.LEN;
    for (int i = 0; i < f.dlc; ++i)
        f.data[i] = msg.DATA[i];
    return f;
}

inline CAN_Message messageOfFrame(const kiv::can::CanFrame& f)
{
    CAN_Message msg{};
    msg.ID = int32_t(f.id);
    msg.MSGTYPE = uint8_t((f.extended ? MSGTYPE_EXTENDED : 0) | (f.remote ? MSGTYPE_RTR : 0));
    msg.LEN = f.dlc;
    for (int i = 0; i < f.dlc && i < 8; ++i)
        msg.DATA[i] = f.data[i];
    return msg;
}

} // namespace kiv::sim
