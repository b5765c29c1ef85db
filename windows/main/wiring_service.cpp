// Binds the module data, Velk and parameter-mask windows to their show functions, and the
// module access to the system window.
#include "windows/main/wiring.h"

#include "can/can_baud_combo.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "service/moduledata/module_access_window_port.h"
#include "windows/service/moduledata/frm_moduldaten.h"
#include "windows/service/orn/frm_addon_orn.h"
#include "service/service_window_port.h"
#include "windows/service/velk/frm_addon_velk.h"
#include "windows/main/menu_handlers.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QComboBox>
#include <QListWidget>
#include <QWidget>

namespace kiv::wiring {

// The three hooks ask for the system window on each call instead of keeping a pointer, so they can
// be installed before that window exists. Without the window, two of them answer false and the
// baud hook does nothing.
void wireModuleAccess()
{
    kiv::service::ModuleAccessWindowPort p;
    p.selectedEntryHasText = [] {
        frmSystem* w = kiv::flasher::systemWindow();
        if (!w || !w->lbTeilnehmer)
            return false;
        QListWidgetItem* item = w->lbTeilnehmer->currentItem();
        return w->lbTeilnehmer->currentRow() >= 0 && item && !item->text().isEmpty();
    };
    p.followSystemBaud = [](int16_t baud) {
        frmSystem* w = kiv::flasher::systemWindow();
        if (!w || !w->cbBaudrate)
            return;
        // Only the baud number carries information here; mode and register start at zero and are
        // not read afterwards.
        int16_t mode = 0;
        int32_t reg = 0;
        Combobox_CAN_Select(w->cbBaudrate, baud, mode, reg);
    };
    p.clickScan = [] {
        frmSystem* w = kiv::flasher::systemWindow();
        if (!w)
            return false;
        // True means that the click handler was run, not that the scan found a module.
        w->cbScan_Click();
        return true;
    };
    kiv::service::setModuleAccessWindowPort(std::move(p));
}

void wireServiceWindows()
{
    using kiv::windows::Window;
    // These windows get a show function and no unload function. wireWindows() resets the registry
    // before binding its own windows, so this call belongs after it.
    kiv::windows::setWindowOpener(Window::frmModuldaten, {kiv::moduledata::showModuleDataWindow, {}});
    kiv::windows::setWindowOpener(Window::frmAddOnVelk, {kiv::velk::showVelkWindow, {}});
    kiv::windows::setWindowOpener(Window::frmAddOnORN, {kiv::orn::showOrnWindow, {}});
}

} // namespace kiv::wiring
