// What the system window uses of the script language: opening and unloading the script
// window, and one step of the script automaton. Until the script window and the automaton
// register themselves, the calls are counted and a step does nothing.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Shows the script window modeless (gScriptsVisible is 1 while it is loaded).
void frmScripts_Show();
void frmScripts_Unload();
// One step of the script automaton; non-zero while it wants to run again at once.
int16_t Script_Automat();

namespace kiv::scripts {

struct ScriptWindowHooks {
    std::function<void()> show;
    std::function<void()> unload;
    std::function<int16_t()> step;
    // The window's coloured log pane (text, 24-bit colour, bold).
    std::function<void(const QString&, int32_t, bool)> writeLog;
    // Shows the parsed command table in the window.
    std::function<void()> showTable;
};
void setScriptWindowHooks(ScriptWindowHooks hooks);
// Calls without a registered hook (tests).
int scriptWindowShowCount();
// Writes into the script window's log pane; recorded while no window is registered.
void scriptWindowWriteLog(const QString& text, int32_t colour, bool bold);
QString scriptWindowLogText();
// Lets the window show the parsed command table.
void scriptWindowShowTable();
int scriptAutomatonSteps();
void resetScriptWindowServices();

} // namespace kiv::scripts
