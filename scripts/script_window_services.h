// What the system window uses of the script language: opening and unloading the script
// window, and one step of the script automaton. Until the script window and the automaton
// register themselves, the calls are counted and a step does nothing.
#pragma once

#include <cstdint>
#include <functional>

// Shows the script window modeless (gScriptsVisible is 1 while it is loaded).
void frmScripts_Show();
void frmScripts_Unload();
// One step of the script automaton; non-zero while it wants to run again at once.
int16_t Script_Automat();

namespace kiv::scripts {

struct ScriptWindowPort {
    std::function<void()> show;
    std::function<void()> unload;
    std::function<int16_t()> step;
};
void setScriptWindowPort(ScriptWindowPort hooks);
// Calls without a registered hook (tests).
int scriptWindowShowCount();
int scriptAutomatonSteps();
void resetScriptWindowServices();

} // namespace kiv::scripts
