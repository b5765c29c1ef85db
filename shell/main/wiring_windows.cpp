// The window registry's openers: each window that exists is bound to its subsystem's
// opener; a window missing here is not built yet and the controls that open it are disabled.
#include "shell/main/wiring.h"

#include "flasher/system_window/frm_system_show.h"
#include "production/production_windows.h"
#include "scripts/script_window_services.h"
#include "shell/dialogs/frm_impressum.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireWindows()
{
    using kiv::windows::setWindowOpener;
    using kiv::windows::Window;
    kiv::windows::resetWindowRegistry();
    setWindowOpener(Window::frmSystem, {frmSystem_Show, frmSystem_Unload});
    setWindowOpener(Window::frmScripts, {frmScripts_Show, frmScripts_Unload});
    // Enabled before their windows exist: a show is only counted. The wiring of a
    // subsystem replaces its placeholders with the real windows (wiring_service.cpp,
    // wiring_eeprom_burnin.cpp).
    for (Window w : {Window::frmModuldaten, Window::frmModuldatenDB, Window::frmModultestEdit,
                     Window::frmEEPROMValues, Window::frmAddOnVelk, Window::frmAddOnORN, Window::frmAddOnBurnIn,
                     Window::frmUpdateZNR, Window::frmProjectName, Window::frmSetupDB, Window::Netz_Form,
                     Window::frmUpdateProjects})
        kiv::windows::setWindowPlaceholder(w);
    setWindowOpener(Window::frmLogin, {frmLogin_Show, {}});
    setWindowOpener(Window::frmImpressum, {frmImpressum_Show, {}});
    // The production window is unloaded by the updater; it is opened through the login.
    setWindowOpener(Window::frmProduktion, {{}, frmProduktion_Unload});
    // Not built yet: frmGenerateLib, frmGrafikprogrammierung. The adapter settings windows
    // are bound in wireCanWindows(), frmS19Manage in wireFlasherTools().
}

} // namespace kiv::wiring
