#include "flasher/can_trace.h"

QString CAN_Msg_To_Text(const CAN_Message& msg)
{
    QString t = QString("%1").arg(uint32_t(msg.ID), msg.MSGTYPE == MSGTYPE_EXTENDED ? 8 : 3, 16, QChar('0')).toUpper();
    t += QString(" %1").arg(msg.LEN);
    for (int i = 0; i < msg.LEN && i < 8; ++i)
        t += QString(" %1").arg(msg.DATA[i], 2, 16, QChar('0')).toUpper();
    return t;
}

void CAN_Trace_Msg(const CAN_Message&, uint8_t) {}
