// What the factory store writers need of the production event log: whether its store is
// there, and recording an event.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

struct FactoryEventPort {
    // True when the production event store is reachable.
    std::function<bool()> eventStoreExists;
    // Records an event row for the current operator (event type, title); 0 written.
    std::function<int16_t(int16_t logType, const QString& title)> recordEvent;
};

// Defaults: the event store below the production share, the rows through the program's event log.
void setFactoryEventPort(FactoryEventPort port);
FactoryEventPort& factoryEventPort();
