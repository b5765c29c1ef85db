// Graphical projects: the library version the S19 manager shows, and what the project
// update needs of the windows.
#include "windows/main/wiring.h"

#include "windows/s19manager/s0_info.h"
#include "graph/project/library_version.h"
#include "graph/project/project_update_port.h"
#include "graph/graph_globals.h"
#include "shell/dialogs/frm_log_window.h"
#include "shell/helpers/file_helpers.h"
#include "shell/windows/child_windows.h"

#include <QApplication>
#include <QWidget>

namespace kiv::wiring {

// The port is built from scratch here and replaces the one in place. wireGraphWindow later reads
// it back to add appendStatusLine, so this has to run first or that entry is lost.
void wireGraphProject()
{
    kiv::s19manage::setLibraryVersionReader(
        [](const QString& folder, int16_t familySubFolder, QString& errText) {
            return Get_Library_Version_Folder(folder, familySubFolder, errText);
        });
    kiv::graph::ProjectUpdatePort p;
    p.graphWindowOpen = [] { return gGraphWindowOpen == 1; };
    p.showLogFile = [](const QString& path) {
        // A log window that is already open is unloaded first, so showLog does not run on top of
        // the old one. The pointer is fetched again afterwards and checked for null before the
        // window is shown.
        if (gLogWindowOpen)
            frmLogWindow::unload();
        frmLogWindow::showLog(path);
        if (frmLogWindow* w = frmLogWindow::existing())
            kiv::windows::showChildWindow(w);
    };
    p.openFileWithProgram = [](const QString& path) { open_file_with_program(path); };
    p.systemBoxOnScreen = [] {
        // Only a visible top-level widget counts; a message box that exists but is hidden does
        // not.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMsgBox") && w->isVisible())
                return true;
        return false;
    };
    kiv::graph::setProjectUpdatePort(std::move(p));
}

} // namespace kiv::wiring
