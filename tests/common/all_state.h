// One reset for every subsystem's store: the shared variables, the window records and the
// ports, as a fresh program has them after main() bound its ports. Every store registers its
// own reset where it is defined (platform/state/reset_registry.h); this runs them all.
#pragma once

#include "production/production_log.h"

#include <QString>
#include <utility>
#include <vector>

namespace kivtest {

void resetAllState();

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
