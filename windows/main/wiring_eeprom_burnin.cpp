// Binds the EEPROM values window and the burn-in station to their show functions.
#include "windows/main/wiring.h"

#include "windows/service/burnin/frm_addon_burnin.h"
#include "windows/service/eeprom/frm_eeprom_values.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireEepromAndBurnIn()
{
    using kiv::windows::Window;
    kiv::windows::setWindowOpener(Window::frmEEPROMValues, {kiv::eeprom::showEepromValuesWindow, {}});
    kiv::windows::setWindowOpener(Window::frmAddOnBurnIn, {kiv::burnin::showBurnInWindow, {}});
}

} // namespace kiv::wiring
