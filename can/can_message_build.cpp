// Building CAN_Message records.
#include "can/can_message_build.h"

namespace kiv::can {

// A negative length counts as 0, and then data is not read. Bytes of DATA past LEN stay 0 from the
// record's initialisers.
CAN_Message makeMessage(int32_t id, uint8_t msgType, const uint8_t* data, int length)
{
    CAN_Message m;
    m.ID = id;
    m.MSGTYPE = msgType;
    const int n = length < 0 ? 0 : (length > 8 ? 8 : length);
    m.LEN = uint8_t(n);
    for (int i = 0; i < n; ++i)
        m.DATA[i] = data[i];
    return m;
}

CAN_Message makeMessage(int32_t id, uint8_t msgType, std::initializer_list<uint8_t> data)
{
    return makeMessage(id, msgType, data.begin(), int(data.size()));
}

namespace {
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}
} // namespace

CAN_Message hexTextToMessage(int32_t id, int16_t msgType, const QString& hexData)
{
    uint8_t bytes[8] = {};
    int n = 0;
    // Steps by two characters whatever they are, so a separator shifts the pairs. "1A2" gives 0x1A
    // and 0x02 with LEN 2; "1G" gives 0x01 and "G1" gives 0x00, because the first character that
    // is not a hex digit ends its pair.
    for (int pos = 0; pos < hexData.size() && n < 8; pos += 2) {
        const QString pair = hexData.mid(pos, 2);
        int value = 0;
        for (QChar c : pair) {
            const int d = hexDigit(c);
            if (d < 0)
                break;
            value = value * 16 + d;
        }
        bytes[n++] = uint8_t(value);
    }
    return makeMessage(id, uint8_t(msgType), bytes, n);
}

} // namespace kiv::can

namespace {

QString msgText(const CAN_Message& msg)
{
    const int digits = msg.MSGTYPE == MSGTYPE_EXTENDED ? 8 : 3;
    // Padded to 8 digits and then cut from the left, so a standard identifier 0x1F reads "01F".
    // The unsigned cast keeps a negative ID from being printed with a sign.
    QString t = QString("%1").arg(uint32_t(msg.ID), 8, 16, QChar('0')).toUpper().right(digits);
    t += "h L:" + QString::number(msg.LEN) + "  ";
    const int n = msg.LEN > 8 ? 8 : msg.LEN;
    for (int i = 0; i < n; ++i)
        t += QString(" %1").arg(msg.DATA[i], 2, 16, QChar('0')).toUpper();
    return t;
}

} // namespace

QString CAN_Msg_To_Text(const CAN_Message& msg)
{
    return msgText(msg);
}

QString CAN_Msg_To_Text(CAN_Message& msg)
{
    // The text is made before LEN is lowered, so a LEN of 12 shows as "L:12" with 8 data bytes,
    // and the record then holds 8.
    QString t = msgText(msg);
    if (msg.LEN > 8)
        msg.LEN = 8;
    return t;
}
