/*
 * Routes showing, unloading and logging of the system window to whichever callbacks are installed.
 * A callback in the port wins and ends the call there; otherwise the matching step in the store
 * runs. With neither, a show just raises the count and the visible flag, an unload clears that
 * flag, and log text is dropped. The reset puts port, store and option flags back.
 */
#include "windows/system/frm_system_show.h"

#include "flasher/search/module_search.h"

#include "platform/state/port.h"
#include "platform/state/reset_registry.h"

int16_t gFlasherOldOption = 0;
int16_t gBlIdChanged = 0;

namespace kiv::flasher {
namespace {
SystemWindowPort noPort() { return {}; }
using Slot = kiv::state::PortSlot<SystemWindowPort, noPort>;

struct Store {
    int shown = 0;
    SystemWindowSteps real;   // empty until the real window is installed
};
Store& store()
{
    static Store s;
    return s;
}
} // namespace

void setSystemWindowPort(SystemWindowPort ops) { Slot::set(std::move(ops)); }
int systemWindowShowCount() { return store().shown; }

void setSystemWindowSteps(SystemWindowSteps steps) { store().real = std::move(steps); }

void resetSystemWindowServices()
{
    // Has to come before the store is replaced, because the replacement discards the destroy
    // callback along with the other steps.
    if (store().real.destroy)
        store().real.destroy();
    store() = Store();
    Slot::reset();
    gFlasherOldOption = 0;
    gModuleSearchActive = 0;
    gBlIdChanged = 0;
}
KIV_REGISTER_RESET(Windows, resetSystemWindowServices)

} // namespace kiv::flasher

void frmSystem_Show()
{
    auto& s = kiv::flasher::store();
    const kiv::flasher::SystemWindowPort& ops = kiv::flasher::Slot::get();
    if (ops.show) {
        ops.show();
        return;
    }
    ++s.shown;
    if (!s.real.show) {
        // With no step to hand the show to, the flag is set directly; frmSystem_Unload clears it
        // again.
        gFlasherVisible = 1;
        return;
    }
    s.real.show();
}

void frmSystem_Unload()
{
    auto& s = kiv::flasher::store();
    const kiv::flasher::SystemWindowPort& ops = kiv::flasher::Slot::get();
    if (ops.unload) {
        ops.unload();
        return;
    }
    if (s.real.close)
        s.real.close();
    gFlasherVisible = 0;
}

void frmSystem_tbLog_Append(const QString& text)
{
    auto& s = kiv::flasher::store();
    const kiv::flasher::SystemWindowPort& ops = kiv::flasher::Slot::get();
    if (ops.appendLog) {
        ops.appendLog(text);
        return;
    }
    // nothing keeps the text while no window shows it
    if (s.real.writeLog)
        s.real.writeLog(text);
}
