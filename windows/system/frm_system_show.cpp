#include "windows/system/frm_system_show.h"

#include "platform/state/port.h"
#include "platform/state/reset_registry.h"

#include "windows/system/frm_system.h"
#include "shell/windows/single_window.h"

int16_t gFlasherOldOption = 0;
int16_t gModuleSearchActive = 0;
int16_t gBlIdChanged = 0;

namespace kiv::flasher {
namespace {
SystemWindowPort noPort() { return {}; }
using Slot = kiv::state::PortSlot<SystemWindowPort, noPort>;

struct Store {
    int shown = 0;
    bool realWindow = false;
};
Store& store()
{
    static Store s;
    return s;
}
using TheWindow = kiv::windows::SingleWindow<frmSystem>;
} // namespace

void setSystemWindowPort(SystemWindowPort ops) { Slot::set(std::move(ops)); }
int systemWindowShowCount() { return store().shown; }

frmSystem* systemWindow() { return TheWindow::instance(); }
void installSystemWindow() { store().realWindow = true; }

void resetSystemWindowServices()
{
    delete TheWindow::instance();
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
    if (!s.realWindow) {
        gFlasherVisible = 1;
        return;
    }
    // a new one at the top-left corner of the main window's client area
    kiv::flasher::TheWindow::show(QPoint(0, 0));
}

void frmSystem_Unload()
{
    auto& s = kiv::flasher::store();
    const kiv::flasher::SystemWindowPort& ops = kiv::flasher::Slot::get();
    if (ops.unload) {
        ops.unload();
        return;
    }
    kiv::flasher::TheWindow::close();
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
    if (frmSystem* w = kiv::flasher::TheWindow::instance())
        w->Write_Log_Local(text);
}
