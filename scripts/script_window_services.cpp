#include "scripts/script_window_services.h"

#include "flasher/download/download_globals.h"

namespace kiv::scripts {
namespace {
struct Store {
    ScriptWindowHooks hooks;
    int shown = 0;
    QString log;
};
Store& store()
{
    static Store s;
    return s;
}
} // namespace

void setScriptWindowHooks(ScriptWindowHooks hooks) { store().hooks = std::move(hooks); }
int scriptWindowShowCount() { return store().shown; }
int scriptAutomatonSteps() { return scriptAutomaton().ticks(); }
void scriptWindowWriteLog(const QString& text, int32_t colour, bool bold)
{
    if (store().hooks.writeLog)
        store().hooks.writeLog(text, colour, bold);
    else
        store().log += text;
}
QString scriptWindowLogText() { return store().log; }
bool scriptWindowStartLocal()
{
    if (!store().hooks.startLocal)
        return false;
    store().hooks.startLocal();
    return true;
}
void scriptWindowFinishedLocal(bool success)
{
    if (store().hooks.finishedLocal)
        store().hooks.finishedLocal(success);
}
void scriptWindowShowTable()
{
    if (store().hooks.showTable)
        store().hooks.showTable();
}
void resetScriptWindowServices()
{
    store() = Store();
    scriptAutomaton().resetTicks();
}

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
