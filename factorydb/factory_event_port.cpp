#include "factorydb/factory_event_port.h"

#include "platform/state/port.h"

namespace {
FactoryEventPort defaults()
{
    FactoryEventPort p;
    p.eventStoreExists = [] { return false; };
    p.recordEvent = [](int16_t, const QString&) { return int16_t(3); };
    return p;
}
using Slot = kiv::state::PortSlot<FactoryEventPort, defaults>;
} // namespace

FactoryEventPort& factoryEventPort() { return Slot::get(); }

void setFactoryEventPort(FactoryEventPort port) { Slot::set(std::move(port)); }
