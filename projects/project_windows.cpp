/*
 * Opens the project, archive and update windows through the window registry and holds two flags,
 * which a registered reset returns to their defaults together with the ports behind the windows.
 */
#include "projects/project_windows.h"

#include "projects/folders/setup_db_form.h"
#include "projects/newproject/new_project_ports.h"
#include "projects/update/project_update_list.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "platform/state/reset_registry.h"

int16_t gProjectNameOpen = 0;

namespace kiv::projects {
namespace {
int16_t& updateFirstStart()
{
    static int16_t s = -1;
    return s;
}
} // namespace

int16_t lastUpdateProjectsFirstStart() { return updateFirstStart(); }
void resetProjectWindows()
{
    // -1 marks that no show call has happened since the start or the last reset.
    updateFirstStart() = -1;
    gProjectNameOpen = 0;
    kiv::newproject::resetNewProjectPorts();
    kiv::projectupdate::resetUpdateListPort();
    kiv::setupdb::resetSetupSeams();
}

KIV_REGISTER_RESET(Stores, resetProjectWindows)
} // namespace kiv::projects

using kiv::windows::showWindow;
using kiv::windows::Window;

void frmUpdateProjects_Show(int16_t firstStart)
{
    // The flag is stored before the window is shown, because the window's opener reads it.
    kiv::projects::updateFirstStart() = firstStart;
    showWindow(Window::frmUpdateProjects);
}
void frmProjectName_Show() { showWindow(Window::frmProjectName); }
void frmSetupDB_Show() { showWindow(Window::frmSetupDB); }
void Netz_Form_Show() { showWindow(Window::Netz_Form); }
