/*
 * Connects the factory store writers to the production event log through two replaceable
 * callbacks, which by default test for the event database file and log a row through the main
 * services.
 */
#include "factorydb/factory_event_port.h"

#include "platform/state/port.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/main_services.h"
#include "shell/settings/settings_stores.h"

namespace {
FactoryEventPort defaults()
{
    FactoryEventPort p;
    // The share path is read at each call, so a later change to it takes effect.
    p.eventStoreExists = [] { return File_Exists(gProductionShare_Path + QStringLiteral("/Production_Events.mdb")); };
    // a row for the current operator, failures shown
    p.recordEvent = [](int16_t logType, const QString& title) {
        kiv::shell::EventRow row;
        row.category = 1;
        row.type = logType;
        row.byOperator = true;
        row.title = title;
        return kiv::shell::mainServices().logEvent(row);
    };
    return p;
}
using Slot = kiv::state::PortSlot<FactoryEventPort, defaults>;
} // namespace

FactoryEventPort& factoryEventPort() { return Slot::get(); }

void setFactoryEventPort(FactoryEventPort port) { Slot::set(std::move(port)); }
