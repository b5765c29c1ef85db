#include "graph/project/project_globals.h"

#include "platform/state/port.h"

#include "graph/project/project_file_ops.h"
#include "graph/project/project_update_port.h"

KIV_DEFINE_GLOBALS(KIV_GRAPH_PROJECT_GLOBALS)

namespace kiv::graph {

namespace {
ProjectUpdatePort defaultPort()
{
    ProjectUpdatePort p;
    p.appendStatusLine = [](const QString&) {};
    p.graphWindowOpen = [] { return false; };
    p.showLogFile = [](const QString&) {};
    p.openFileWithProgram = [](const QString&) {};
    p.systemBoxOnScreen = [] { return false; };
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
