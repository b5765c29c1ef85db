#include "scripts/script_log_port.h"

namespace kiv::scripts {

namespace {
ScriptLogPort defaults()
{
    ScriptLogPort p;
    p.systemLog = [](const QString&) {};
    return p;
}
} // namespace

ScriptLogPort& scriptLogPort()
{
    static ScriptLogPort p = defaults();
    return p;
}

void setScriptLogPort(ScriptLogPort port) { scriptLogPort() = std::move(port); }

void resetScriptLogPort() { scriptLogPort() = defaults(); }

} // namespace kiv::scripts
