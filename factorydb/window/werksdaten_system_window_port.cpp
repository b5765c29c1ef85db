#include "factorydb/window/werksdaten_system_window_port.h"

namespace kiv::factorydb::window {

namespace {
WerksdatenSystemWindowPort defaults()
{
    WerksdatenSystemWindowPort p;
    p.setCanPollEnabled = [](bool) {};
    p.followSystemBaud = [](int16_t) {};
    return p;
}
} // namespace

WerksdatenSystemWindowPort& werksdatenSystemWindowPort()
{
    static WerksdatenSystemWindowPort p = defaults();
    return p;
}

void setWerksdatenSystemWindowPort(WerksdatenSystemWindowPort port) { werksdatenSystemWindowPort() = std::move(port); }

void resetWerksdatenSystemWindowPort() { werksdatenSystemWindowPort() = defaults(); }

} // namespace kiv::factorydb::window
