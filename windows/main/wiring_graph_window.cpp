// The graphical-programming window behind its opener, what its controller needs of the other
// windows, and the hands of the EAGLE run, the watch, the project update, the C writers, the
// bit-timing calculator and the main menu on it.
#include "windows/main/wiring.h"

#include "can/calculator/baud_calculator_port.h"
#include "can/calculator/frm_baud_calculator.h"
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
#include "production/production_log.h"
#include "production/screenshot/production_screenshot.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/frm_log_window.h"
#include "shell/dialogs/twips.h"
#include "windows/main/main_caption.h"
#include "windows/main/menu_handlers.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/window_registry.h"

#include <QLineEdit>
#include <QMdiSubWindow>

namespace kiv::wiring {

namespace {

using kiv::graphwin::graphWindow;

QWidget* mainWindow() { return kiv::menu::menuPort().mainWindow ? kiv::menu::menuPort().mainWindow() : nullptr; }

void showLogFile(const QString& path)
{
    frmLogWindow::showLog(path);
    if (frmLogWindow* w = frmLogWindow::existing())
        kiv::windows::showChildWindow(w);
}

} // namespace

void wireGraphWindow()
{
    kiv::windows::setWindowOpener(kiv::windows::Window::frmGrafikprogrammierung,
                                  {kiv::graphwin::showGraphWindow, kiv::graphwin::unloadGraphWindow});

    kiv::graphwin::GraphWindowPort p;
    p.chooseSchematic = [](const kiv::graphwin::SchematicChoice& c) {
        return kiv::dialogs::chooseOpenFile(mainWindow(), c.title, c.filter, c.defaultExt, c.startFolder, c.fileName);
    };
    p.showDbEdit = [] { kiv::windows::showWindow(kiv::windows::Window::frmDB_Edit); };
    p.showIoEdit = [] { frmIO_Edit_Show(); };
    p.showListeIO = [] { frmListeIO_Show(); };
    p.showCalculator = [] { frmBaudCalculator_Show(); };
    p.unloadEditors = [] {
        frmIO_Edit_Unload();
        kiv::windows::unloadWindow(kiv::windows::Window::frmDB_Edit);
        frmListeIO_Unload();
    };
    p.showProjectName = [](bool, const QString&, const QString&) {
        kiv::windows::showWindow(kiv::windows::Window::frmProjectName);
    };
    p.selectEagleExe = [] { return kiv::menu::Select_Eagle_Exe(); };
    p.refreshMainCaption = [] { Refresh_Main_Caption(); };
    p.updateLastProjectsMenu = [] { Update_Last_Projects_Menu(); };
    p.clearReflashFile = [] {
        if (frmSystem* s = kiv::flasher::systemWindow())
            s->tbReFlash->clear();
    };
    p.logWindowOpen = [] { return gLogWindowOpen == 1; };
    p.unloadLogWindow = [] { frmLogWindow::unload(); };
    p.showLog = showLogFile;
    p.updateZnrWindowOpen = [] { return gUpdateZNROpen != 0; };
    p.logEvent = [](const QString& title, const QString& text, QWidget* window) {
        PRODUCTION_LOG_STR rec;
        Production_Log_Fill(rec, 0, 1, 80, QString());
        rec.log_title = title;
        rec.log_text = text;
        int16_t writeRow = -1, silent = -1;
        Production_Log_DB_Status(rec, writeRow, silent);
        if (window)
            Production_Log_Screenshot(window);
    };
    kiv::graphwin::setGraphWindowPort(std::move(p));

    // The session's and the watch's hands on the window (the main window's moves stay).
    kiv::graph::eaglePort().setCloseEagleEnabled = [](bool on) { graphWindow().setCloseEagleEnabled(on); };
    kiv::graph::eagleWatchPort().showBuildRunning = [] { graphWindow().showBuildRunning(); };
    kiv::graph::projectUpdatePort().appendStatusLine = [](const QString& line) { graphWindow().appendStatus(line); };
    kiv::codegen::setStatusDisplaySink([](const QString& line) { graphWindow().appendStatus(line); });

    BaudCalculatorPort& calc = baudCalculatorPort();
    calc.selectedBus = [] { return gProjectOpen ? int(graphWindow().Selected_CAN_Bus) : -1; };
    calc.saveBaudTable = [] { graphWindow().Save_Config_CAN_Baudrate(); };
    calc.refreshBus = [](int bus) { graphWindow().Refresh_Anzeige_CAN_Baudrate(int16_t(bus)); };
    calc.graphWindowTwips = []() -> std::optional<std::array<int, 3>> {
        frmGrafikprogrammierung* w = kiv::graphwin::graphWindowWidget();
        if (!w)
            return std::nullopt;
        QWidget* frame = kiv::windows::childFrame(w) ? static_cast<QWidget*>(kiv::windows::childFrame(w)) : w;
        using kiv::dialogs::pxToTwips;
        return std::array<int, 3>{pxToTwips(frame->x(), w), pxToTwips(frame->y(), w), pxToTwips(frame->width(), w)};
    };

    kiv::menu::MenuPort& m = kiv::menu::menuPort();
    m.openProject = [](const QString& name) { kiv::graphwin::OpenProject(name); };
    m.closeProject = [] { kiv::graphwin::cbClose_Click(); };
    m.setEagleComboIndex = [](int16_t index) { graphWindow().Set_Eagle_Combo_Index(index); };
    m.openProjectDialogMarker = [] { return graphWindow().openDialogShowing() ? QStringLiteral("1") : QString(); };
}

} // namespace kiv::wiring
