#include "flasher/s19tools/s19_tools_port.h"

namespace kiv::s19tools {
namespace {

S19ToolsPort defaults()
{
    S19ToolsPort p;
    p.openFile = [](const FileQuestion&) { return std::optional<QString>(); };
    p.saveFile = [](const FileQuestion&) { return std::optional<QString>(); };
    p.projectFolder = [] { return QString(); };
    p.projectsRoot = [] { return QString(); };
    p.runAndWait = [](const QString&) { return -1; };
    p.openInEditor = [](const QString&) {};
    return p;
}

} // namespace

S19ToolsPort& s19ToolsPort()
{
    static S19ToolsPort p = defaults();
    return p;
}

void setS19ToolsPort(S19ToolsPort port) { s19ToolsPort() = std::move(port); }
void resetS19ToolsPort() { s19ToolsPort() = defaults(); }

} // namespace kiv::s19tools
