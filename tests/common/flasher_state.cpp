#include "shell/main/wiring.h"
#include "tests/common/flasher_state.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"

namespace kivtest {

void resetFlasherState()
{
    kiv::protocol::resetProtocolGlobals();
    kiv::automaton::resetAutomatonGlobals();
    kiv::wiring::wireAutomaton();
    kiv::automaton::canAutomaton().reset();
    kiv::selection::resetSelectionGlobals();
    kiv::download::resetDownloadGlobals();
    kiv::wiring::wireDownload();
    kiv::download::resetFlasherWindowPort();
}

} // namespace kivtest
