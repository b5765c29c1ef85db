/*
 * Keeps the replaceable functions by which the module access reaches the system window.
 */
#include "factorydb/window/werksdaten_system_window_port.h"

#include "platform/state/port.h"

namespace kiv::factorydb::window {

namespace {
WerksdatenSystemWindowPort defaults()
{
    // Both functions get an empty body, so that they can be called while no system window has
    // supplied its own.
    WerksdatenSystemWindowPort p;
    p.setCanPollEnabled = [](bool) {};
    p.followSystemBaud = [](int16_t) {};
    return p;
}
using Slot = kiv::state::PortSlot<WerksdatenSystemWindowPort, defaults>;
} // namespace

WerksdatenSystemWindowPort& werksdatenSystemWindowPort() { return Slot::get(); }

void setWerksdatenSystemWindowPort(WerksdatenSystemWindowPort port) { Slot::set(std::move(port)); }

void resetWerksdatenSystemWindowPort() { Slot::reset(); }

} // namespace kiv::factorydb::window
