/*
 * Holds one replaceable set of window callbacks in a port slot. Until other callbacks are set, no
 * entry has a text, a baud change does nothing and clickScan returns false, which makes
 * scanAndWait start the scan itself.
 */
#include "service/moduledata/module_access_window_port.h"

#include "platform/state/port.h"

namespace kiv::service {

namespace {
ModuleAccessWindowPort defaults()
{
    ModuleAccessWindowPort p;
    p.selectedEntryHasText = [] { return false; };
    p.followSystemBaud = [](int16_t) {};
    p.clickScan = [] { return false; };
    return p;
}
using Slot = kiv::state::PortSlot<ModuleAccessWindowPort, defaults>;
} // namespace

ModuleAccessWindowPort& moduleAccessWindowPort() { return Slot::get(); }

void setModuleAccessWindowPort(ModuleAccessWindowPort port) { Slot::set(std::move(port)); }

void resetModuleAccessWindowPort() { Slot::reset(); }

} // namespace kiv::service
