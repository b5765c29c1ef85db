// Binds the drawing-number update window to the window registry.
#include "windows/main/wiring.h"

#include "factorydb/factorydb_services.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireUpdateZnrWindow()
{
    kiv::windows::setWindowOpener(kiv::windows::Window::frmUpdateZNR, {frmUpdateZNR_Show, frmUpdateZNR_Unload});
}

} // namespace kiv::wiring
