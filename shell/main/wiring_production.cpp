// The production window behind the registry, and the bridge's device seams.
#include "shell/main/wiring.h"

#include "production/bridge/production_ext.h"
#include "production/production_windows.h"
#include "production/window/frm_produktion.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireProduction()
{
    using kiv::windows::Window;
    kiv::windows::setWindowOpener(Window::frmProduktion, {frmProduktion_Show, frmProduktion_Unload});
    // Until the operator login is built, its opener is the least form that opens the
    // production window in maker mode (the production menu is shown in maker mode only).
    kiv::windows::setWindowOpener(Window::frmLogin, {frmLogin_Show, {}});
    // Relay matrix, label printer and the flasher window's hooks keep their "not available"
    // defaults until those parts exist.
    resetProductionDevicesPort();
}

} // namespace kiv::wiring
