// State 5 of the CAN automaton: the download of the S19 blocks into the selected module.
// The tick calls downloadReceive for every received message (after its own receive rules,
// in every state) and downloadStep once per tick while gCanState is 5.
#pragma once

#include "can/can_message.h"

namespace kiv::automaton {

class CanAutomaton;

// The download's receive rules for one message (erase answers, restart with baud change,
// announcements); sets flags in automaton.memory().
void downloadReceive(CanAutomaton& automaton, const CAN_Message& msg);
// One step of the download.
void downloadStep(CanAutomaton& automaton);

} // namespace kiv::automaton
