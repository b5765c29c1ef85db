/*
 * Holds the replaceable pair of callbacks through which module access reaches the system window.
 */
#include "factorydb/controller/factory_data_system_window_port.h"

#include "platform/state/port.h"

namespace kiv::factorydb::window {

namespace {
FactoryDataSystemWindowPort defaults()
{
    FactoryDataSystemWindowPort p;
    // A do-nothing function is needed here, because calling an empty std::function throws.
    p.setCanPollEnabled = [](bool) {};
    p.followSystemBaud = [](int16_t) {};
    return p;
}
using Slot = kiv::state::PortSlot<FactoryDataSystemWindowPort, defaults>;
} // namespace

FactoryDataSystemWindowPort& factoryDataSystemWindowPort() { return Slot::get(); }

void setFactoryDataSystemWindowPort(FactoryDataSystemWindowPort port) { Slot::set(std::move(port)); }

void resetFactoryDataSystemWindowPort() { Slot::reset(); }

} // namespace kiv::factorydb::window
