/*
 * Forwards script window calls to hooks that the window registers, with a fallback for some of
 * them while a hook is missing. Each call looks up its own hook, so a port may be filled only in
 * part. Without hooks, shows are counted and log text is collected in one shared store;
 * resetScriptWindowServices clears that store and the port together.
 */
#include "scripts/script_window_services.h"

#include "platform/state/port.h"
#include "platform/state/reset_registry.h"

#include "flasher/download/download_globals.h"

namespace kiv::scripts {
namespace {
using Slot = kiv::state::PortSlot<ScriptWindowPort, kiv::state::emptyPort<ScriptWindowPort>>;
ScriptWindowPort& hooks() { return Slot::get(); }

struct Store {
    int shown = 0;
    QString log;
};
Store& store()
{
    static Store s;
    return s;
}
} // namespace

void setScriptWindowPort(ScriptWindowPort port) { Slot::set(std::move(port)); }
int scriptWindowShowCount() { return store().shown; }
void scriptWindowWriteLog(const QString& text, int32_t colour, bool bold)
{
    // The fallback keeps only the text, joined without separators; colour and bold are dropped.
    if (hooks().writeLog)
        hooks().writeLog(text, colour, bold);
    else
        store().log += text;
}
QString scriptWindowLogText() { return store().log; }
bool scriptWindowStartLocal()
{
    if (!hooks().startLocal)
        return false;
    hooks().startLocal();
    return true;
}
void scriptWindowFinishedLocal(bool success)
{
    if (hooks().finishedLocal)
        hooks().finishedLocal(success);
}
void scriptWindowShowTable()
{
    if (hooks().showTable)
        hooks().showTable();
}
void resetScriptWindowServices()
{
    store() = Store();
    Slot::reset();
}
KIV_REGISTER_RESET(Stores, resetScriptWindowServices)

} // namespace kiv::scripts

void frmScripts_Show()
{
    auto& s = kiv::scripts::store();
    if (kiv::scripts::hooks().show)
        kiv::scripts::hooks().show();
    else
        ++s.shown;
}

void frmScripts_Unload()
{
    if (kiv::scripts::hooks().unload)
        kiv::scripts::hooks().unload();
    // Cleared with or without an unload hook.
    gScriptsVisible = 0;
}
