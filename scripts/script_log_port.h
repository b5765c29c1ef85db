// Where the script run log goes while no script window shows it: the system window's log
// box. The default does nothing; the program's wiring binds it (kiv::wiring::wireScriptLog).
#pragma once

#include <QString>
#include <functional>

namespace kiv::scripts {

struct ScriptLogPort {
    std::function<void(const QString& text)> systemLog; // frmSystem_tbLog_Append
};

ScriptLogPort& scriptLogPort();
void setScriptLogPort(ScriptLogPort port);
// Back to the default that does nothing.
void resetScriptLogPort();

} // namespace kiv::scripts
