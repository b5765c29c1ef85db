// Binds the CAN monitor to its opener.
#include "windows/main/wiring.h"

#include "windows/service/monitor/frm_modultest_edit.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireMonitorWindow()
{
    kiv::windows::setWindowOpener(kiv::windows::Window::frmModultestEdit,
                                  {kiv::monitor::showMonitorWindow, kiv::monitor::unloadMonitorWindow});
}

} // namespace kiv::wiring
