#include "service/moduledata/module_access_window_port.h"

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
} // namespace

ModuleAccessWindowPort& moduleAccessWindowPort()
{
    static ModuleAccessWindowPort p = defaults();
    return p;
}

void setModuleAccessWindowPort(ModuleAccessWindowPort port) { moduleAccessWindowPort() = std::move(port); }

void resetModuleAccessWindowPort() { moduleAccessWindowPort() = defaults(); }

} // namespace kiv::service
