#include "factorydb/factory_event_port.h"

namespace {
FactoryEventPort defaults()
{
    FactoryEventPort p;
    p.eventStoreExists = [] { return false; };
    p.recordEvent = [](int16_t, const QString&) { return int16_t(3); };
    p.logLine = [](const QString&, bool) {};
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
    if (!port.logLine)
        port.logLine = d.logLine;
    factoryEventPort() = std::move(port);
}
