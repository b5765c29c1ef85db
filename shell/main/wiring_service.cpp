// Binds the module data, Velk and parameter-mask windows to their show functions and to the
// main window.
#include "shell/main/wiring.h"

#include "service/moduledata/frm_moduldaten.h"
#include "service/orn/frm_addon_orn.h"
#include "service/service_window_port.h"
#include "service/velk/frm_addon_velk.h"
#include "shell/main/menu_handlers.h"
#include "shell/windows/window_registry.h"

#include <QWidget>

namespace kiv::wiring {

// Has to run after wireWindows(), which resets the registry and sets placeholders for these same
// three windows.
void wireServiceWindows()
{
    using kiv::windows::Window;
    kiv::windows::setWindowOpener(Window::frmModuldaten, {kiv::moduledata::showModuleDataWindow, {}});
    kiv::windows::setWindowOpener(Window::frmAddOnVelk, {kiv::velk::showVelkWindow, {}});
    kiv::windows::setWindowOpener(Window::frmAddOnORN, {kiv::orn::showOrnWindow, {}});
    kiv::service::ServiceWindowPort port;
    // The main window is looked up afresh on each call, so it may appear after the wiring; the
    // result is null while the menu port has no mainWindow function.
    auto main = [] { return kiv::menu::menuPort().mainWindow ? kiv::menu::menuPort().mainWindow() : nullptr; };
    port.mainWindowState = [main] {
        QWidget* w = main();
        if (!w)
            return -1;
        // Maximized is tested first, so a maximized window that is then minimized still reports 2;
        // -1 above means there is no window.
        return w->isMaximized() ? 2 : w->isMinimized() ? 1 : 0;
    };
    port.mainWindowWidth = [main] {
        QWidget* w = main();
        return w ? w->width() : 0;
    };
    port.setMainWindowWidth = [main](int width) {
        // Just the width changes; the current height is passed back in.
        if (QWidget* w = main())
            w->resize(width, w->height());
    };
    kiv::service::setServiceWindowPort(std::move(port));
}

} // namespace kiv::wiring
