// The window registry's openers: each window that exists is bound to its subsystem's
// opener; a window missing here is not built yet and the controls that open it are disabled.
// The login reaches the production window through its port, bound here too.
#include "windows/main/wiring.h"

#include "windows/system/frm_system_show.h"
#include "windows/production/frm_produktion.h"
#include "windows/production/login/frm_login.h"
#include "production/production_windows.h"
#include "scripts/script_window_services.h"
#include "shell/dialogs/frm_impressum.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireWindows()
{
    using kiv::windows::setWindowOpener;
    using kiv::windows::Window;
    kiv::windows::resetWindowRegistry();
    setWindowOpener(Window::frmSystem, {frmSystem_Show, frmSystem_Unload});
    setWindowOpener(Window::frmScripts, {frmScripts_Show, frmScripts_Unload});
    // The module data, Velk and parameter-mask windows are bound by wireServiceWindows(), the
    // EEPROM values and burn-in windows by their wiring, the adapter settings windows in
    // wireCanWindows().
    setWindowOpener(Window::frmImpressum, {frmImpressum_Show, {}});
    // The production window is unloaded by the updater; it is opened through the login.
    setWindowOpener(Window::frmProduktion, {{}, frmProduktion_Unload});
    setWindowOpener(Window::frmLogin, {frmLogin_Open, frmLogin_Unload});
    // After a login the login opens or restores the production window.
    LoginProductionPort production;
    production.window = []() -> QWidget* { return frmProduktion_Instance(); };
    production.loggedOut = [] { return frmProduktion_Instance() && frmProduktion_Instance()->loggedOut(); };
    production.unload = frmProduktion_Unload;
    production.restore = [] {
        if (frmProduktion* p = frmProduktion_Instance())
            p->loginRestore();
    };
    production.show = frmProduktion_Show;
    setLoginProductionPort(std::move(production));
    // A window without an opener here or in a subsystem's wiring is not built yet: the
    // controls that open it are disabled and the README lists it (notBuiltList()).
}

} // namespace kiv::wiring
