#include "graph/project/project_globals.h"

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
} // namespace

ProjectUpdatePort& projectUpdatePort()
{
    static ProjectUpdatePort port = defaultPort();
    return port;
}

void setProjectUpdatePort(ProjectUpdatePort port)
{
    const ProjectUpdatePort d = defaultPort();
    if (!port.appendStatusLine) port.appendStatusLine = d.appendStatusLine;
    if (!port.graphWindowOpen) port.graphWindowOpen = d.graphWindowOpen;
    if (!port.showLogFile) port.showLogFile = d.showLogFile;
    if (!port.openFileWithProgram) port.openFileWithProgram = d.openFileWithProgram;
    if (!port.systemBoxOnScreen) port.systemBoxOnScreen = d.systemBoxOnScreen;
    projectUpdatePort() = std::move(port);
}

void resetProjectUpdatePort() { projectUpdatePort() = defaultPort(); }

void resetGraphProjectGlobals()
{
    KIV_RESET_GLOBALS(KIV_GRAPH_PROJECT_GLOBALS)
    resetProjectFileOps();
}

namespace {
bool graphProjectGlobalsAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_GRAPH_PROJECT_GLOBALS); }
} // namespace
KIV_REGISTER_RESET(Stores, resetGraphProjectGlobals, &graphProjectGlobalsAtDefaults)

} // namespace kiv::graph
