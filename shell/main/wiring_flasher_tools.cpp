// The flasher's tools: the module-test receiver behind the automaton's hand-over.
#include "shell/main/wiring.h"

#include "flasher/automaton/automaton_port.h"
#include "flasher/moduletest/modtest_receiver.h"

namespace kiv::wiring {

void wireFlasherTools()
{
    kiv::automaton::automatonPort().moduleTestReceive = [](const CAN_Message& m) { Modultest_Forward_Msg(m); };
}

} // namespace kiv::wiring
