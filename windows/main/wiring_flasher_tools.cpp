// The flasher's tools: the module-test receiver behind the automaton's hand-over and the S19
// manager window (the S19 tools of the main menu need nothing above the flasher).
#include "windows/main/wiring.h"

#include "flasher/automaton/automaton_port.h"
#include "moduletest/modtest_receiver.h"
#include "windows/s19manager/frm_s19_manage.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireFlasherTools()
{
    kiv::automaton::AutomatonPort a = kiv::automaton::automatonPort();
    a.moduleTestReceive = [](const CAN_Message& m) { Modultest_Forward_Msg(m); };
    kiv::automaton::setAutomatonPort(std::move(a));

    kiv::windows::setWindowOpener(kiv::windows::Window::frmS19Manage, {frmS19Manage_Show, frmS19Manage_Unload});
}

} // namespace kiv::wiring
