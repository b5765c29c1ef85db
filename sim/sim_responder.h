// A responder node: answers frames that match a rule with the rule's frames, for scripts
// that read raw CAN messages. Rules are data: "ID,TYPE[,HEX]=>ID,TYPE,HEX[;ID,TYPE,HEX...]"
// with hexadecimal identifiers, TYPE 0 standard or 1 extended, HEX the data bytes (for the
// trigger a prefix the received data must start with).
#pragma once

#include "can/can_message.h"
#include "sim/sim_module.h"

#include <QString>
#include <vector>

namespace kiv::sim {

struct ResponderRule {
    CAN_Message trigger;          // ID, MSGTYPE and the first LEN data bytes to match
    std::vector<CAN_Message> replies;
};

// False with an error text when the rule cannot be read.
bool parseResponderRule(const QString& text, ResponderRule& rule, QString& error);

class SimResponder {
public:
    SimResponder(std::vector<ResponderRule> rules, int baud, int replyDelayMs = 2);

    int baud() const { return m_baud; }
    void receive(const CAN_Message& frame, uint64_t nowMs);
    std::vector<Outgoing> takeDue(uint64_t nowMs);
    bool hasPending() const { return !m_pending.empty(); }

private:
    std::vector<ResponderRule> m_rules;
    int m_baud;
    int m_delay;
    std::vector<Outgoing> m_pending;
};

} // namespace kiv::sim
