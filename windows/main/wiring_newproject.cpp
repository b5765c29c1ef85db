// Binds the new-project dialog, the project update window, the setup-databases window and
// the factory-database folder dialog to the window registry, and the dialog's calls of the
// graphical-programming window and its progress bar behind the product list.
#include "windows/main/wiring.h"

#include "graph/controller/graph_window_api.h"
#include "graph/controller/graph_window_port.h"
#include "projectdb/product_list_port.h"
#include "windows/projects/folders/frm_netz_form.h"
#include "windows/projects/folders/frm_setup_db.h"
#include "windows/projects/newproject/frm_project_name.h"
#include "projects/newproject/new_project_ports.h"
#include "projects/project_windows.h"
#include "windows/projects/update/frm_update_projects.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireNewProjectWindows()
{
    using kiv::windows::Window;
    kiv::windows::setWindowOpener(Window::frmProjectName,
                                  {kiv::newproject::showProjectNameWindow, kiv::newproject::unloadProjectNameWindow});
    kiv::windows::setWindowOpener(Window::frmUpdateProjects,
                                  {[] {
                                       const int16_t first = kiv::projects::lastUpdateProjectsFirstStart() == 1 ? 1 : 0;
                                       kiv::projectupdate::showUpdateProjectsWindow(first);
                                   },
                                   kiv::projectupdate::unloadUpdateProjectsWindow});
    kiv::windows::setWindowOpener(Window::frmSetupDB, {kiv::setupdb::showSetupDbWindow, kiv::setupdb::unloadSetupDbWindow});
    kiv::windows::setWindowOpener(Window::Netz_Form, {kiv::netzform::showNetzForm, kiv::netzform::unloadNetzForm});

    // the dialog closes and opens projects through the graphical-programming window, the
    // services' defaults
    kiv::newproject::setNewProjectServicePort(kiv::newproject::programProjectServices());
    // its buttons "new project" and "save as" open the dialog
    kiv::graphwin::GraphWindowPort g = kiv::graphwin::graphWindowPort();
    g.showProjectName = [](bool saveAs, const QString& caption, const QString& preset) {
        if (saveAs)
            kiv::newproject::showProjectNameSaveAs(caption, preset);
        else
            kiv::windows::showWindow(Window::frmProjectName);
    };
    kiv::graphwin::setGraphWindowPort(std::move(g));

    // pbLoad moves while the dialog reads the products
    ProductListPort p = productListPort();
    p.progressWindowOpen = [] { return gProjectNameOpen == 1 && kiv::newproject::projectNameWindow() != nullptr; };
    p.setProgress = [](int value) {
        if (frmProjectName* w = kiv::newproject::projectNameWindow())
            w->setLoadProgress(value);
    };
    setProductListPort(std::move(p));
}

} // namespace kiv::wiring
