/*
 * Defines the variables listed in the header and the function that resets them.
 */
#include "flasher/automaton/automaton_globals.h"

KIV_DEFINE_GLOBALS(KIV_AUTOMATON_GLOBALS)

namespace kiv::automaton {

KIV_GLOBALS_RESET(KIV_AUTOMATON_GLOBALS, resetAutomatonGlobals)

} // namespace kiv::automaton
