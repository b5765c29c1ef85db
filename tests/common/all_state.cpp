#include "tests/common/all_state.h"

#include "can/can_access_port.h"
#include "can/can_globals.h"
#include "codegen/codegen_globals.h"
#include "editors/candb/candb_globals.h"
#include "editors/candb/frm_db_edit.h"
#include "editors/editor_menu.h"
#include "editors/iodef/io_def_file_ops.h"
#include "editors/iodef/io_def_upgrade.h"
#include "editors/iodef/iodef_globals.h"
#include "editors/sym/sym_globals.h"
#include "editors/sym/sym_tools_port.h"
#include "factorydb/factorydb_services.h"
#include "factorydb/operators/label_def.h"
#include "production/printer/label_printer.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/can_trace.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/module_data/module_data.h"
#include "flasher/moduletest/modtest_receiver.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/selection/module_selection.h"
#include "flasher/system_window/frm_system_show.h"
#include "flasher/system_window/module_search.h"
#include "flasher/system_window/reflash.h"
#include "codegen/table_writers.h"
#include "graph/graph_globals.h"
#include "graph/toolchain/build_globals.h"
#include "graph/toolchain/watch_eagle.h"
#include "graph/project/project_globals.h"
#include "graph/project/project_update_port.h"
#include "graph/s0_check_update.h"
#include "production/articles/article_pictures.h"
#include "production/production_globals.h"
#include "production/bridge/production_ext.h"
#include "graph/eagle_port.h"
#include "graph/eagle_session.h"
#include "graph/shared_conversions.h"
#include "graph/window/graph_window_controller.h"
#include "graph/window/graph_window_port.h"
#include "production/production_log.h"
#include "production/station/article_data.h"
#include "production/window/frm_produktion.h"
#include "production/production_port.h"
#include "production/production_windows.h"
#include "production/relaymatrix/relais_matrix.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projects/project_windows.h"
#include "scripts/script_window_services.h"
#include "service/service_window_flags.h"
#include "service/service_windows.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/batch_exit_port.h"
#include "shell/helpers/db_locations.h"
#include "shell/main/main_caption.h"
#include "shell/main/startup.h"
#include "shell/main/wiring.h"
#include "shell/settings/instance_slots.h"
#include "production/login/frm_login.h"
#include "production/login/login_globals.h"
#include "production/scanner/scan_evaluation.h"
#include "production/scanner/scanner_link.h"
#include "shell/settings/settings.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_registry.h"
#include "tests/common/recorders.h"

namespace kivtest {

void resetAllState()
{
    // windows first: closing one may still report into the stores below
    frmProduktion_Unload();
    frmLogin_Unload();
    gUserList.clear();
    gUserListLoaded = false;
    kiv::production::scanner::resetScannerPortFactory();
    kiv::production::scanner::resetScanServices();
    kiv::candb::unloadDbEditWindow();
    kiv::flasher::resetSystemWindowServices();
    kiv::flasher::moduleSearch().reset();
    kiv::flasher::reflash().reset();
    kiv::automaton::canAutomaton().reset();

    // platform and shell services
    kiv::shell::resetShellGlobals();
    kiv::settings::resetSettings();
    kiv::apislots::resetSlots();
    kiv::cmdline::resetCommandLine();
    kiv::texts::resetLanguage();
    kiv::helpers::resetDbLocations();
    kiv::startup::resetStartup();
    kiv::menu::resetMenuState();

    // CAN and flasher
    kiv::can::resetCanGlobals();
    kiv::protocol::resetProtocolGlobals();
    kiv::automaton::resetAutomatonGlobals();
    kiv::selection::resetSelectionGlobals();
    kiv::download::resetDownloadGlobals();
    kiv::download::resetFlasherWindowPort();
    kiv::s19::resetS19Readers();
    kiv::s19::resetS0Results();
    kiv::module_data::resetModuleData();
    kiv::trace::resetTrace();

    // later subsystems
    kiv::scripts::resetScriptWindowServices();
    kiv::projectdb::resetProjectTables();
    kiv::graph::resetGraphGlobals();
    kiv::graph::resetBuildGlobals();
    kiv::graph::resetEagleWatchPort();
    kiv::graph::resetGraphProjectGlobals();
    kiv::graph::resetProjectUpdatePort();
    kiv::graph::resetS0Check();
    kiv::graph::resetEagleSession();
    kiv::graph::resetEaglePort();
    kiv::graph::setConversionClock(nullptr);
    kiv::graphwin::graphWindow().reset();
    kiv::graphwin::resetGraphWindowPort();
    kiv::codegen::setStatusDisplaySink({});
    kiv::codegen::resetCodegenGlobals();
    kiv::iodef::resetIoDefFileOps();
    kiv::iodef::resetIoDefUpgradePort();
    kiv::iodef::resetIoDefGlobals();
    kiv::sym::resetSymGlobals();
    kiv::sym::resetSymToolsPort();
    kiv::candb::resetCandbGlobals();
    kiv::candb::resetDbEditDialogs();
    kiv::candb::setCheckingPauseMs(100);
    kiv::service::resetServiceWindows();
    kiv::service::resetServiceWindowFlags();
    kiv::moduletest::resetModuleTest();
    kiv::projects::resetProjectWindows();
    kiv::factorydb::resetFactorydbServices();
    kiv::production::resetProductionLog();
    kiv::production::resetProductionWindows();
    kiv::production::resetProductionGlobals();
    kiv::relaymatrix::resetRelaisMatrix();
    kiv::factorydb::operators::resetLabelGlobals();
    kiv::production::resetLabelPrinter();
    resetProductionPort();
    resetProductionDevicesPort();
    resetArticleLogPort();
    kiv::production::resetArticleEditor();

    // the ports and the window registry as main() binds them (without the real windows)
    kiv::batch::resetBatchExitPort();
    kiv::can::resetCanAccessPort();
    kiv::automaton::resetAutomatonPort();
    kiv::download::resetDownloadPort();
    kiv::windows::resetWindowRegistry();
    kiv::wiring::wirePorts();
}

} // namespace kivtest

void kivtest::placeholdUnbuiltWindows()
{
    using kiv::windows::Window;
    for (int i = 0; i < int(Window::Count); ++i)
        if (!kiv::windows::windowBuilt(Window(i)))
            kivtest::setWindowPlaceholder(Window(i));
}

namespace kivtest {
namespace {
struct EventLogRecord {
    std::vector<kiv::production::LoggedStatus> rows;
    std::vector<std::pair<QString, int32_t>> pane;
};
EventLogRecord& eventLogRecord()
{
    static EventLogRecord r;
    return r;
}
} // namespace

void installEventLogRecorder()
{
    kiv::production::EventLogWatch w;
    w.status = [](const kiv::production::LoggedStatus& row) { eventLogRecord().rows.push_back(row); };
    w.paneLine = [](const QString& text, int32_t colour) { eventLogRecord().pane.emplace_back(text, colour); };
    w.reset = [] { eventLogRecord() = EventLogRecord(); };
    kiv::production::setEventLogWatch(std::move(w));
}

const std::vector<kiv::production::LoggedStatus>& loggedStatusRows() { return eventLogRecord().rows; }
const std::vector<std::pair<QString, int32_t>>& paneLines() { return eventLogRecord().pane; }

} // namespace kivtest
