#include "flasher/automaton/automaton_globals.h"

KIV_DEFINE_GLOBALS(KIV_AUTOMATON_GLOBALS)

namespace kiv::automaton {

void resetAutomatonGlobals() { KIV_RESET_GLOBALS(KIV_AUTOMATON_GLOBALS) }

} // namespace kiv::automaton
