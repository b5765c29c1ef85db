#include "tests/common/all_state.h"

#include "can/can_access_port.h"
#include "editors/iodef/io_def_file_ops.h"
#include "editors/iodef/io_def_upgrade.h"
#include "editors/sym/sym_tools_port.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/system_window/frm_system_show.h"
#include "graph/eagle_port.h"
#include "graph/project/project_update_port.h"
#include "graph/toolchain/watch_eagle.h"
#include "graph/window/graph_window_port.h"
#include "platform/state/reset_registry.h"
#include "production/bridge/production_ext.h"
#include "production/production_log.h"
#include "production/production_port.h"
#include "production/station/article_data.h"
#include "scripts/script_window_services.h"
#include "shell/helpers/batch_exit_port.h"
#include "shell/main/wiring.h"
#include "shell/windows/window_registry.h"

namespace kivtest {

void resetAllState()
{
    // every store's own reset, phase by phase: the windows, the stores, the ports
    kiv::state::runRegisteredResets();

    // the ports not yet registered by their own files
    kiv::flasher::resetSystemWindowServices();
    kiv::download::resetFlasherWindowPort();
    kiv::scripts::resetScriptWindowServices();
    kiv::graph::resetEagleWatchPort();
    kiv::graph::resetProjectUpdatePort();
    kiv::graph::resetEaglePort();
    kiv::graphwin::resetGraphWindowPort();
    kiv::iodef::resetIoDefFileOps();
    kiv::iodef::resetIoDefUpgradePort();
    kiv::sym::resetSymToolsPort();
    resetProductionPort();
    resetProductionDevicesPort();
    resetArticleLogPort();
    kiv::batch::resetBatchExitPort();
    kiv::can::resetCanAccessPort();
    kiv::automaton::resetAutomatonPort();
    kiv::download::resetDownloadPort();

    // the ports and the window registry as main() binds them (without the real windows)
    kiv::wiring::wirePorts();
}

} // namespace kivtest

void kivtest::placeholdUnbuiltWindows()
{
    using kiv::windows::Window;
    for (int i = 0; i < int(Window::Count); ++i)
        if (!kiv::windows::windowBuilt(Window(i)))
            kiv::windows::setWindowPlaceholder(Window(i));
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
