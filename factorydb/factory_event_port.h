// What the factory store writers need of the production event log: whether its store is
// there, recording an event, and a line in the production log pane.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

struct FactoryEventPort {
    // True when the production event store is reachable.
    std::function<bool()> eventStoreExists;
    // Records an event row for the current operator (event type, title); 0 written.
    std::function<int16_t(int16_t logType, const QString& title)> recordEvent;
    // A line for the production log pane (red when error).
    std::function<void(const QString& text, bool error)> logLine;
};

// Defaults: no event store, events not written (3), lines dropped.
void setFactoryEventPort(FactoryEventPort port);
FactoryEventPort& factoryEventPort();
