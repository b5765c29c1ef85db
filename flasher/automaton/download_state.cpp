/*
 * Both routines have empty bodies, so neither the automaton nor the message is touched.
 */
#include "flasher/automaton/download_state.h"

#include "flasher/automaton/can_automaton.h"

namespace kiv::automaton {

void downloadReceive(CanAutomaton&, const CAN_Message&) {}

void downloadStep(CanAutomaton&) {}

} // namespace kiv::automaton
