/*
 * Connects tests to the whole program: it hands the program's three wiring functions to the reset
 * code, puts placeholders in for unbuilt windows, and records what the production event log is
 * asked. The log's callbacks write into one record shared by the whole process, which the two
 * accessors read, so both lists stay empty until the recorder is installed.
 */
#include "tests/common/all_state.h"

#include "production/production_log.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/recorders.h"
#include "windows/main/wiring.h"

void kivtest::useProgramWiring()
{
    setLevelWiring({kiv::wiring::wirePorts, kiv::wiring::wireCanAccess, kiv::wiring::wireDownload});
}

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
    // Assigning a fresh record empties both lists together. References from the accessors stay
    // valid, but iterators and references to elements do not.
    w.reset = [] { eventLogRecord() = EventLogRecord(); };
    kiv::production::setEventLogWatch(std::move(w));
}

const std::vector<kiv::production::LoggedStatus>& loggedStatusRows() { return eventLogRecord().rows; }
const std::vector<std::pair<QString, int32_t>>& paneLines() { return eventLogRecord().pane; }

} // namespace kivtest
