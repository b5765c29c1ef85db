/*
 * Keeps the relay mask and LED byte that request frames change, and queues a reply showing the
 * state after the change. The outputs are derived from mask and wiring on demand, so they hold no
 * state of their own. Damage is checked after each accepted request and stays recorded, while the
 * knobs distort only the replies, never the relays.
 */
#include "sim/sim_relay_matrix.h"

#include <algorithm>

namespace kiv::sim {

int SimRelayMatrix::relayOf(int com, int bus)
{
    static const int rows[6] = {1, 3, 5, 0, 2, 4};
    if (com < 1 || com > 6 || bus < 1 || bus > 9)
        return -1;
    return rows[com - 1] * 9 + bus - 1;
}

bool SimRelayMatrix::relay(int com, int bus) const
{
    // COM 2, bus 4 gives row 3, so relay 3 * 9 + 3 = 30, which is bit 6 of mask byte 3.
    // Out-of-range arguments give -1 and read as an open relay.
    const int k = relayOf(com, bus);
    return k >= 0 && (m_mask[size_t(k / 8)] & (1 << (k % 8)));
}

void SimRelayMatrix::receive(const CAN_Message& frame, uint64_t nowMs)
{
    if (frame.ID != kRequestId || (frame.MSGTYPE & (MSGTYPE_EXTENDED | MSGTYPE_RTR)) || frame.LEN != 8)
        return;
    // Logged and counted before the mode is checked, so a request with a mode above 5 gets no
    // reply but still uses up one of the silentAfter requests.
    m_log.push_back({nowMs, false, frame});
    ++m_requests;
    const uint8_t mode = frame.DATA[0];
    if (mode > 5)
        return;
    CAN_Message reply;
    reply.ID = kReplyId;
    reply.MSGTYPE = MSGTYPE_STANDARD;
    reply.LEN = 8;
    reply.DATA[0] = mode;
    switch (mode) {
    case 0:
        m_mask.fill(0);
        break;
    case 1:
        for (int i = 0; i < 7; ++i)
            m_mask[size_t(i)] &= uint8_t(~frame.DATA[i + 1]);
        break;
    case 2:
    case 3:
        for (int i = 0; i < 7; ++i)
            m_mask[size_t(i)] |= frame.DATA[i + 1];
        break;
    case 4:
        m_leds |= frame.DATA[1];
        break;
    case 5:
        m_leds &= uint8_t(~frame.DATA[1]);
        break;
    }
    // Done before the silent knobs can return, so a matrix that doesn't answer still switches its
    // relays and records damage.
    checkDamage();
    if (mode <= 3)
        for (int i = 0; i < 7; ++i)
            reply.DATA[i + 1] = m_mask[size_t(i)];
    else
        reply.DATA[1] = m_leds;
    if (m_knobs.silent || (m_knobs.silentAfter >= 0 && m_requests > m_knobs.silentAfter))
        return;
    if (m_knobs.wrongEcho)
        reply.DATA[0] = uint8_t(mode ^ 0x01);
    if (m_knobs.dropRequestedBit) {
        for (int i = 1; i <= 7; ++i) {
            const uint8_t asked = frame.DATA[i];
            if (asked && mode >= 2 && mode <= 4) {
                // A value ANDed with its negative leaves the lowest set bit: 0Ch gives 04h. Only
                // the first non-zero request byte is treated this way, and the mask itself keeps
                // the relay on.
                reply.DATA[i] &= uint8_t(~(asked & uint8_t(-int(asked))));   // its lowest requested bit
                break;
            }
        }
    }
    if (m_knobs.shortReply)
        reply.LEN = 7;
    if (m_knobs.extendedReply)
        reply.MSGTYPE = MSGTYPE_EXTENDED;
    m_out.push_back({reply, nowMs + uint64_t(std::max(0, m_knobs.replyDelayMs))});
}

std::vector<CAN_Message> SimRelayMatrix::takeDue(uint64_t nowMs)
{
    std::vector<CAN_Message> due;
    // Only the front is examined, so replies keep request order: one queued with a long delay
    // holds back later ones even if they are due earlier.
    while (!m_out.empty() && m_out.front().due <= nowMs) {
        due.push_back(m_out.front().frame);
        m_log.push_back({nowMs, true, m_out.front().frame});
        m_out.pop_front();
    }
    return due;
}

BoxOutputs SimRelayMatrix::outputs() const
{
    BoxOutputs o;
    bool supply = false, ground = false;
    for (int b : m_wiring.supply)
        supply = supply || relay(2, b) || relay(3, b);
    for (int b : m_wiring.ground)
        ground = ground || relay(1, b);
    o.powered = supply && ground;
    o.onCan = m_wiring.canH > 0 && m_wiring.canL > 0 && relay(4, m_wiring.canH) && relay(5, m_wiring.canL);
    o.hwBlHigh = m_wiring.hwBl > 0 && (relay(2, m_wiring.hwBl) || relay(3, m_wiring.hwBl));
    return o;
}

void SimRelayMatrix::checkDamage()
{
    // The first damage found is kept, even after the relays have opened again.
    if (!m_damage.isEmpty())
        return;
    bool on12 = false, on24 = false;
    for (int b = 1; b <= 9; ++b) {
        on12 = on12 || relay(2, b);
        on24 = on24 || relay(3, b);
        if (relay(1, b) && (relay(2, b) || relay(3, b))) {
            m_damage = QStringLiteral("bus %1 on GND and on a supply").arg(b);
            return;
        }
    }
    if (on12 && on24)
        m_damage = QStringLiteral("12 V and 24 V at once");
}

} // namespace kiv::sim
