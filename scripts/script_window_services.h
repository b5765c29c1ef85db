// What the system window and the script runs use of the script window: opening and
// unloading it, its log pane and its part of a run. Until the window registers itself the
// calls are counted or recorded.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Shows the script window modeless (gScriptsVisible is 1 while it is loaded).
void frmScripts_Show();
void frmScripts_Unload();

namespace kiv::scripts {

struct ScriptWindowPort {
    std::function<void()> show;
    std::function<void()> unload;
    // Script_Automat_Start_Local / Script_Automat_Finished_Local: the window drives a run.
    std::function<void()> startLocal;
    std::function<void(bool success)> finishedLocal;
    // The window's coloured log pane (text, 24-bit colour, bold).
    std::function<void(const QString&, int32_t, bool)> writeLog;
    // Shows the parsed command table in the window.
    std::function<void()> showTable;
};
void setScriptWindowPort(ScriptWindowPort hooks);
// Calls without a registered hook (tests).
int scriptWindowShowCount();
// Writes into the script window's log pane; recorded while no window is registered.
void scriptWindowWriteLog(const QString& text, int32_t colour, bool bold);
QString scriptWindowLogText();
// Lets the window show the parsed command table.
void scriptWindowShowTable();
// The window's start of a run (false when no window is registered) and its end.
bool scriptWindowStartLocal();
void scriptWindowFinishedLocal(bool success);
void resetScriptWindowServices();

} // namespace kiv::scripts
