/*
 * Passes requests for the system window to installed callbacks, or records them in a private store
 * when there is none. Each request tests its own callback, so a partly filled set mixes both ways.
 * Resetting replaces the whole store, callbacks included.
 */
#include "flasher/system_window_services.h"

int16_t gFlasherOldOption = 0;
int16_t gModuleSearchActive = 0;

namespace kiv::flasher {
namespace {
struct Store {
    SystemWindowOps ops;
    int shown = 0;
    QString log;
};
Store& store()
{
    static Store s;
    return s;
}
} // namespace

void setSystemWindowOps(SystemWindowOps ops) { store().ops = std::move(ops); }
int systemWindowShowCount() { return store().shown; }
QString systemWindowLogText() { return store().log; }

void resetSystemWindowServices()
{
    store() = Store();
    gFlasherOldOption = 0;
    gModuleSearchActive = 0;
}

} // namespace kiv::flasher

void frmSystem_Show()
{
    auto& s = kiv::flasher::store();
    if (s.ops.show) {
        s.ops.show();
        return;
    }
    // Reached without a callback; otherwise gFlasherVisible is left to the callback.
    ++s.shown;
    gFlasherVisible = 1;
}

void frmSystem_Unload()
{
    auto& s = kiv::flasher::store();
    if (s.ops.unload) {
        s.ops.unload();
        return;
    }
    gFlasherVisible = 0;
}

void frmSystem_tbLog_Append(const QString& text)
{
    auto& s = kiv::flasher::store();
    if (s.ops.appendLog) {
        s.ops.appendLog(text);
        return;
    }
    s.log += text;
}
