/*
 * Hands out the run log's port, whose default systemLog is an empty function rather than an unset
 * one, so calling it unbound does nothing.
 */
#include "scripts/script_log_port.h"

#include "platform/state/port.h"

namespace kiv::scripts {

namespace {
ScriptLogPort defaults()
{
    ScriptLogPort p;
    p.systemLog = [](const QString&) {};
    return p;
}
using Slot = kiv::state::PortSlot<ScriptLogPort, defaults>;
} // namespace

ScriptLogPort& scriptLogPort() { return Slot::get(); }

void setScriptLogPort(ScriptLogPort port) { Slot::set(std::move(port)); }

void resetScriptLogPort() { Slot::reset(); }

} // namespace kiv::scripts
