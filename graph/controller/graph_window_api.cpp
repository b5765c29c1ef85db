/*
 * Passes the project commands of other windows on to the window's controller, which must have run
 * Form_Load before it opens a project; closing without an open project succeeds at once and leaves
 * the controller's close routine uncalled.
 */
#include "graph/controller/graph_window_api.h"

#include "graph/graph_globals.h"
#include "graph/controller/graph_window_controller.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::graphwin {

int16_t OpenProject(const QString& projectName)
{
    kiv::windows::showWindow(kiv::windows::Window::frmGrafikprogrammierung);
    GraphWindowController& w = graphWindow();
    if (!w.loaded())
        w.Form_Load();
    return w.OpenProject(projectName);
}

bool cbClose_Click()
{
    GraphWindowController& w = graphWindow();
    if (!gProjectOpen)
        return true;
    return w.cbClose_Click();
}

bool projectOpen() { return gProjectOpen; }

} // namespace kiv::graphwin
