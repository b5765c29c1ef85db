#include "tests/common/flasher_state.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_hooks.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_services.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"

namespace kivtest {

void resetFlasherState()
{
    kiv::protocol::resetProtocolGlobals();
    kiv::automaton::resetAutomatonGlobals();
    kiv::automaton::resetAutomatonHooks();
    kiv::automaton::canAutomaton().reset();
    kiv::selection::resetSelectionGlobals();
    kiv::download::resetDownloadGlobals();
    kiv::download::resetDownloadServices();
    kiv::download::resetFlasherWindowPort();
}

} // namespace kivtest
