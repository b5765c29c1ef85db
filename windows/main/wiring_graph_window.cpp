// The graphical-programming window behind its opener, what its controller needs of the other
// windows, and the hands of the EAGLE run, the watch, the project update, the C writers, the
// bit-timing calculator and the main menu on it.
#include "windows/main/wiring.h"

#include "can/calculator/baud_calculator_port.h"
#include "codegen/table_writers.h"
#include "windows/editors/iodef/frm_io_edit.h"
#include "windows/editors/iolist/frm_liste_io.h"
#include "factorydb/factorydb_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "graph/toolchain/watch_eagle.h"
#include "graph/eagle_port.h"
#include "graph/graph_globals.h"
#include "graph/project/project_update_port.h"
#include "windows/graph/frm_grafikprogrammierung.h"
#include "graph/controller/graph_window_api.h"
#include "graph/controller/graph_window_port.h"
#include "shell/dialogs/twips.h"
#include "windows/main/main_caption.h"
#include "windows/main/menu_handlers.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QLineEdit>
#include <QMdiSubWindow>

namespace kiv::wiring {

namespace {

using kiv::graphwin::graphWindow;

} // namespace

// Ports that other wiring has partly filled are read, extended and set again, so their earlier
// entries survive. This therefore has to run after wireGraph and wireGraphProject, which set fresh
// ports. The GraphWindowPort is itself built fresh here, so wireNewProjectWindows, which adds
// showProjectName to it, has to come later.
void wireGraphWindow()
{
    kiv::windows::setWindowOpener(kiv::windows::Window::frmGrafikprogrammierung,
                                  {kiv::graphwin::showGraphWindow, kiv::graphwin::unloadGraphWindow});

    kiv::graphwin::GraphWindowPort p;
    p.showIoEdit = [] { frmIO_Edit_Show(); };
    p.showListeIO = [] { frmListeIO_Show(); };
    p.unloadEditors = [] {
        frmIO_Edit_Unload();
        kiv::windows::unloadWindow(kiv::windows::Window::frmDB_Edit);
        frmListeIO_Unload();
    };
    p.selectEagleExe = [] { return kiv::menu::Select_Eagle_Exe(); };
    p.refreshMainCaption = [] { Refresh_Main_Caption(); };
    p.updateLastProjectsMenu = [] { Update_Last_Projects_Menu(); };
    // The system window may not be open; then there is no field to clear and the call does
    // nothing.
    p.clearReflashFile = [] {
        if (frmSystem* s = kiv::flasher::systemWindow())
            s->tbReFlash->clear();
    };
    p.updateZnrWindowOpen = [] { return gUpdateZNROpen != 0; };
    kiv::graphwin::setGraphWindowPort(std::move(p));

    // The session's and the watch's hands on the window (the main window's moves stay).
    kiv::graph::EaglePort eagle = kiv::graph::eaglePort();
    // Added to the port that wireGraph filled: lowerMainWindow and raiseMainWindow stay bound
    // because the port is read back instead of built anew.
    eagle.setCloseEagleEnabled = [](bool on) { graphWindow().setCloseEagleEnabled(on); };
    kiv::graph::setEaglePort(std::move(eagle));
    kiv::graph::EagleWatchPort watch = kiv::graph::eagleWatchPort();
    watch.showBuildRunning = [] { graphWindow().showBuildRunning(); };
    kiv::graph::setEagleWatchPort(std::move(watch));
    kiv::graph::ProjectUpdatePort update = kiv::graph::projectUpdatePort();
    update.appendStatusLine = [](const QString& line) { graphWindow().appendStatus(line); };
    kiv::graph::setProjectUpdatePort(std::move(update));
    // Unlike its neighbours this port is not read back first, so an entry set on it earlier would
    // be replaced.
    kiv::codegen::CodegenStatusPort codegen;
    codegen.statusDisplay = [](const QString& line) { graphWindow().appendStatus(line); };
    kiv::codegen::setCodegenStatusPort(std::move(codegen));

    BaudCalculatorPort calc = baudCalculatorPort();
    // Without an open project the answer is -1 and the window is not asked for its bus; with one
    // it is the selected bus number as an int.
    calc.selectedBus = [] { return gProjectOpen ? int(graphWindow().Selected_CAN_Bus) : -1; };
    calc.saveBaudTable = [] { graphWindow().Save_Config_CAN_Baudrate(); };
    calc.refreshBus = [](int bus) { graphWindow().Refresh_Anzeige_CAN_Baudrate(int16_t(bus)); };
    // Returns left, top and width, in that order and in twips, or no value when the window does
    // not exist. The calculator has to handle the empty case.
    calc.graphWindowTwips = []() -> std::optional<std::array<int, 3>> {
        frmGrafikprogrammierung* w = kiv::graphwin::graphWindowWidget();
        if (!w)
            return std::nullopt;
        // Inside an MDI frame the widget's own x and y are relative to that frame, so the frame is
        // measured when there is one. A window without a frame is measured directly.
        QWidget* frame = kiv::windows::childFrame(w) ? static_cast<QWidget*>(kiv::windows::childFrame(w)) : w;
        using kiv::dialogs::pxToTwips;
        return std::array<int, 3>{pxToTwips(frame->x(), w), pxToTwips(frame->y(), w), pxToTwips(frame->width(), w)};
    };
    setBaudCalculatorPort(std::move(calc));

    kiv::menu::MenuPort m = kiv::menu::menuPort();
    m.openProject = [](const QString& name) { kiv::graphwin::OpenProject(name); };
    m.closeProject = [] { kiv::graphwin::cbClose_Click(); };
    m.setEagleComboIndex = [](int16_t index) { graphWindow().Set_Eagle_Combo_Index(index); };
    // The menu gets a text as a flag: "1" while the open dialog is showing and an empty string
    // otherwise.
    m.openProjectDialogMarker = [] { return graphWindow().openDialogShowing() ? QStringLiteral("1") : QString(); };
    kiv::menu::setMenuPort(std::move(m));
}

} // namespace kiv::wiring
