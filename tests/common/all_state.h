// The state of the whole program's tests: the reset of every store with the program's ports
// (resetAllState, tests/common/state_reset.h), the placeholders of unbuilt windows and the
// production event log's record.
#pragma once

#include "production/production_log.h"
#include "tests/common/state_reset.h"

#include <QString>
#include <utility>
#include <vector>

namespace kivtest {

// The program's ports after every reset (wirePorts, wireCanAccess, wireDownload): what the
// mains of the programs that link the whole program set.
void useProgramWiring();

// Every window without an opener gets a placeholder (a show is only counted), so the rules
// that enable the controls opening it can be tested before the window is built.
void placeholdUnbuiltWindows();

// What the production event log was asked since its last reset: the calls of
// Production_Log_DB_Status and the pane lines no production window showed, oldest first.
// test_main installs the recorder (the program keeps none of this).
void installEventLogRecorder();
const std::vector<kiv::production::LoggedStatus>& loggedStatusRows();
const std::vector<std::pair<QString, int32_t>>& paneLines();

} // namespace kivtest
