/*
 * Keeps the set of callbacks through which the controller reaches dialogs and windows, and
 * supplies the defaults for it. Callbacks without a default are empty functions, and calling an
 * empty std::function throws, so callers test them first.
 */
#include "graph/controller/graph_window_port.h"

#include "platform/state/port.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/frm_log_window.h"
#include "shell/helpers/main_services.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::graphwin {

namespace {
GraphWindowPort defaults()
{
    using kiv::windows::Window;
    GraphWindowPort p;
    // The main window is looked up when the dialog is opened, not when the defaults are built.
    p.chooseSchematic = [](const SchematicChoice& c) {
        return kiv::dialogs::chooseOpenFile(kiv::shell::mainWindow(), c.title, c.filter, c.defaultExt, c.startFolder,
                                            c.fileName);
    };
    p.showDbEdit = [] { kiv::windows::showWindow(Window::frmDB_Edit); };
    p.showProjectName = [](bool, const QString&, const QString&) { kiv::windows::showWindow(Window::frmProjectName); };
    p.showLog = [](const QString& path) {
        frmLogWindow::showLog(path);
        // existing() can return null, in which case nothing is shown.
        if (frmLogWindow* w = frmLogWindow::existing())
            kiv::windows::showChildWindow(w);
    };
    return p;
}
using Slot = kiv::state::PortSlot<GraphWindowPort, defaults>;
} // namespace

void setGraphWindowPort(GraphWindowPort port) { Slot::set(std::move(port)); }
GraphWindowPort& graphWindowPort() { return Slot::get(); }
void resetGraphWindowPort() { Slot::reset(); }

} // namespace kiv::graphwin
