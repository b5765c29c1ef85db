/*
 * Holds the shared variables of the project update and the port through which the update reaches
 * the windows. The port lives in one slot that falls back on the functions of defaultPort;
 * setProjectUpdatePort replaces it whole and resetProjectUpdatePort resets it.
 * resetGraphProjectGlobals returns the variables to their start values and is registered as a
 * reset, together with a check that they are at those values.
 */
#include "graph/project/project_globals.h"

#include "platform/state/port.h"

#include "graph/project/project_file_ops.h"
#include "graph/project/project_update_port.h"
#include "graph/graph_globals.h"
#include "shell/dialogs/frm_log_window.h"
#include "shell/helpers/file_helpers.h"
#include "shell/windows/child_windows.h"

#include <QApplication>
#include <QWidget>

KIV_DEFINE_GLOBALS(KIV_GRAPH_PROJECT_GLOBALS)

namespace kiv::graph {

namespace {
ProjectUpdatePort defaultPort()
{
    ProjectUpdatePort p;
    // Status text is dropped unless a port with a display for it has been set.
    p.appendStatusLine = [](const QString&) {};
    p.graphWindowOpen = [] { return gGraphWindowOpen == 1; };
    // the log viewer opened again on the file
    p.showLogFile = [](const QString& path) {
        if (gLogWindowOpen)
            frmLogWindow::unload();
        frmLogWindow::showLog(path);
        if (frmLogWindow* w = frmLogWindow::existing())
            kiv::windows::showChildWindow(w);
    };
    p.openFileWithProgram = [](const QString& path) { open_file_with_program(path); };
    // The box is found by its object name among the top-level windows; a hidden one does not
    // count.
    p.systemBoxOnScreen = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMsgBox") && w->isVisible())
                return true;
        return false;
    };
    return p;
}
using Slot = kiv::state::PortSlot<ProjectUpdatePort, defaultPort>;
} // namespace

ProjectUpdatePort& projectUpdatePort() { return Slot::get(); }

void setProjectUpdatePort(ProjectUpdatePort port) { Slot::set(std::move(port)); }

void resetProjectUpdatePort() { Slot::reset(); }

void resetGraphProjectGlobals()
{
    KIV_RESET_GLOBALS(KIV_GRAPH_PROJECT_GLOBALS)
    resetProjectFilePort();
}

namespace {
bool graphProjectGlobalsAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_GRAPH_PROJECT_GLOBALS); }
} // namespace
KIV_REGISTER_RESET(Stores, resetGraphProjectGlobals, &graphProjectGlobalsAtDefaults)

} // namespace kiv::graph
