// What the module access uses of the system window: its selected list entry, its baud list
// and its scan button. The defaults act as if no system window were loaded; the program's
// wiring binds them (kiv::wiring::wireModuleAccess).
#pragma once

#include <cstdint>
#include <functional>

namespace kiv::service {

struct ModuleAccessWindowPort {
    // The selected entry of lbTeilnehmer has a text.
    std::function<bool()> selectedEntryHasText;
    // cbBaudrate follows the module baud number.
    std::function<void(int16_t baud)> followSystemBaud;
    // cbScan_Click; false when no system window is loaded.
    std::function<bool()> clickScan;
};

ModuleAccessWindowPort& moduleAccessWindowPort();
void setModuleAccessWindowPort(ModuleAccessWindowPort port);
// Back to the defaults of no system window.
void resetModuleAccessWindowPort();

} // namespace kiv::service
