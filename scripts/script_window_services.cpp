#include "scripts/script_window_services.h"

#include "flasher/download/download_globals.h"

namespace kiv::scripts {
namespace {
struct Store {
    ScriptWindowPort hooks;
    int shown = 0;
    int steps = 0;
};
Store& store()
{
    static Store s;
    return s;
}
} // namespace

void setScriptWindowPort(ScriptWindowPort hooks) { store().hooks = std::move(hooks); }
int scriptWindowShowCount() { return store().shown; }
int scriptAutomatonSteps() { return store().steps; }
void resetScriptWindowServices() { store() = Store(); }

} // namespace kiv::scripts

void frmScripts_Show()
{
    auto& s = kiv::scripts::store();
    if (s.hooks.show)
        s.hooks.show();
    else
        ++s.shown;
}

void frmScripts_Unload()
{
    auto& s = kiv::scripts::store();
    if (s.hooks.unload)
        s.hooks.unload();
    gScriptsVisible = 0;
}

int16_t Script_Automat()
{
    auto& s = kiv::scripts::store();
    ++s.steps;
    return s.hooks.step ? s.hooks.step() : 0;
}
