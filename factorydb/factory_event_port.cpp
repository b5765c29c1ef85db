#include "factorydb/factory_event_port.h"

namespace {
FactoryEventPort defaults()
{
    FactoryEventPort p;
    p.eventStoreExists = [] { return false; };
    p.recordEvent = [](int16_t, const QString&) { return int16_t(3); };
    return p;
}
} // namespace

FactoryEventPort& factoryEventPort()
{
    static FactoryEventPort p = defaults();
    return p;
}

void setFactoryEventPort(FactoryEventPort port)
{
    const FactoryEventPort d = defaults();
    if (!port.eventStoreExists)
        port.eventStoreExists = d.eventStoreExists;
    if (!port.recordEvent)
        port.recordEvent = d.recordEvent;
    factoryEventPort() = std::move(port);
}
