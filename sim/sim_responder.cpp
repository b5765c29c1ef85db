// The responder node and its rules.
#include "sim/sim_responder.h"

#include <QStringList>
#include <algorithm>

namespace kiv::sim {
namespace {

// Turns one ID,TYPE[,HEX] text into a message; parseResponderRule uses it for both sides of a
// rule. needData tells them apart: "123,0" is accepted as a trigger but refused as a reply, while
// "123,0," is a reply with no data bytes.
bool parseFrame(const QString& text, bool needData, CAN_Message& m, QString& error)
{
    const QStringList f = text.trimmed().split(QLatin1Char(','));
    if (f.size() < 2 || f.size() > 3 || (needData && f.size() != 3)) {
        error = "frame \"" + text + "\": ID,TYPE,HEX expected";
        return false;
    }
    bool ok = false;
    m = CAN_Message{};
    m.ID = int32_t(f[0].trimmed().toUInt(&ok, 16));
    if (!ok) {
        error = "frame \"" + text + "\": identifier is not hexadecimal";
        return false;
    }
    const QString type = f[1].trimmed();
    if (type != QLatin1String("0") && type != QLatin1String("1")) {
        error = "frame \"" + text + "\": type must be 0 or 1";
        return false;
    }
    m.MSGTYPE = type == QLatin1String("1") ? MSGTYPE_EXTENDED : MSGTYPE_STANDARD;
    const QString hex = f.size() == 3 ? f[2].trimmed() : QString();
    // At most 16 digits in pairs keeps LEN at 8 or below, which bounds the writes to DATA in the
    // loop; "0A1B" gives LEN 2.
    if (hex.size() % 2 != 0 || hex.size() > 16) {
        error = "frame \"" + text + "\": up to 8 data bytes as pairs of hex digits";
        return false;
    }
    m.LEN = uint8_t(hex.size() / 2);
    for (int i = 0; i < m.LEN; ++i) {
        m.DATA[i] = uint8_t(hex.mid(2 * i, 2).toUInt(&ok, 16));
        if (!ok) {
            error = "frame \"" + text + "\": data is not hexadecimal";
            return false;
        }
    }
    return true;
}

} // namespace

bool parseResponderRule(const QString& text, ResponderRule& rule, QString& error)
{
    const qsizetype arrow = text.indexOf(QLatin1String("=>"));
    if (arrow < 0) {
        error = "rule \"" + text + "\": TRIGGER=>REPLY expected";
        return false;
    }
    rule = ResponderRule{};
    if (!parseFrame(text.left(arrow), false, rule.trigger, error))
        return false;
    // Empty parts are skipped, so a trailing semicolon adds no reply. A rule with nothing after
    // the arrow passes this loop and is refused by the check for replies below it.
    for (const QString& r : text.mid(arrow + 2).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        CAN_Message m;
        if (!parseFrame(r, true, m, error))
            return false;
        rule.replies.push_back(m);
    }
    if (rule.replies.empty()) {
        error = "rule \"" + text + "\": no reply frame";
        return false;
    }
    return true;
}

SimResponder::SimResponder(std::vector<ResponderRule> rules, int baud, int replyDelayMs)
    : m_rules(std::move(rules)), m_baud(baud), m_delay(replyDelayMs)
{
}

void SimResponder::receive(const CAN_Message& frame, uint64_t nowMs)
{
    // The search does not stop at the first match: two rules with the same trigger both queue
    // their replies, in rule order.
    for (const ResponderRule& r : m_rules) {
        const CAN_Message& t = r.trigger;
        // The length test must come before the comparison, which reads t.LEN bytes of the frame. A
        // trigger without data has LEN 0 and so matches on identifier and type alone.
        if (frame.ID != t.ID || (frame.MSGTYPE & MSGTYPE_EXTENDED) != t.MSGTYPE || frame.LEN < t.LEN)
            continue;
        if (!std::equal(t.DATA, t.DATA + t.LEN, frame.DATA))
            continue;
        // Replies of one rule are spaced by the delay: with a delay of 2 and nowMs 100, three
        // replies fall due at 102, 104 and 106. The next matching rule counts from nowMs again.
        uint64_t due = nowMs;
        for (const CAN_Message& reply : r.replies) {
            due += uint64_t(m_delay);
            m_pending.push_back(Outgoing{reply, m_baud, due});
        }
    }
}

std::vector<Outgoing> SimResponder::takeDue(uint64_t nowMs)
{
    std::vector<Outgoing> due;
    // Frames still waiting move to the front and the due ones to the tail, both in queue order. A
    // frame due exactly at nowMs counts as due.
    auto keep = std::stable_partition(m_pending.begin(), m_pending.end(),
                                      [nowMs](const Outgoing& o) { return o.due > nowMs; });
    due.assign(keep, m_pending.end());
    m_pending.erase(keep, m_pending.end());
    return due;
}

} // namespace kiv::sim
