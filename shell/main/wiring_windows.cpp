// The window registry's openers: each window that exists is bound to its subsystem's
// opener; a window missing here is not built yet and the controls that open it are disabled.
#include "shell/main/wiring.h"

#include "factorydb/factorydb_services.h"
#include "flasher/system_window/frm_system_show.h"
#include "production/production_windows.h"
#include "projects/project_windows.h"
#include "scripts/script_window_services.h"
#include "service/service_windows.h"
#include "shell/dialogs/frm_impressum.h"
#include "shell/main/menu_vars.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireWindows()
{
    using kiv::windows::setWindowOpener;
    using kiv::windows::Window;
    kiv::windows::resetWindowRegistry();
    setWindowOpener(Window::frmSystem, {frmSystem_Show, frmSystem_Unload});
    setWindowOpener(Window::frmScripts, {frmScripts_Show, frmScripts_Unload});
    setWindowOpener(Window::frmModuldaten, {frmModuldaten_Show, {}});
    setWindowOpener(Window::frmModuldatenDB, {frmModuldatenDB_Show, {}});
    setWindowOpener(Window::frmModultestEdit, {frmModultestEdit_Show, {}});
    setWindowOpener(Window::frmEEPROMValues, {frmEEPROMValues_Show, {}});
    setWindowOpener(Window::frmAddOnVelk, {frmAddOnVelk_Show, {}});
    setWindowOpener(Window::frmAddOnORN, {frmAddOnORN_Show, {}});
    setWindowOpener(Window::frmAddOnBurnIn, {frmAddOnBurnIn_Show, {}});
    setWindowOpener(Window::frmUpdateZNR, {frmUpdateZNR_Show, {}});
    setWindowOpener(Window::frmProjectName, {frmProjectName_Show, {}});
    setWindowOpener(Window::frmSetupDB, {frmSetupDB_Show, {}});
    setWindowOpener(Window::Netz_Form, {Netz_Form_Show, {}});
    setWindowOpener(Window::frmUpdateProjects, {[] { frmUpdateProjects_Show(gUpdateProjectsFirstStart); }, {}});
    setWindowOpener(Window::frmLogin, {frmLogin_Show, {}});
    setWindowOpener(Window::frmImpressum, {frmImpressum_Show, {}});
    // The production window is unloaded by the updater; it is opened through the login.
    setWindowOpener(Window::frmProduktion, {{}, frmProduktion_Unload});
    // Not built yet: frmCanClientConfig, frmCanBasic, frmCanVector, frmGenerateLib,
    // frmS19Manage, frmGrafikprogrammierung.
}

} // namespace kiv::wiring
