#include "flasher/s19tools/s19_tools_port.h"

#include "platform/state/port.h"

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

using Slot = kiv::state::PortSlot<S19ToolsPort, defaults>;

} // namespace

S19ToolsPort& s19ToolsPort() { return Slot::get(); }

void setS19ToolsPort(S19ToolsPort port) { Slot::set(std::move(port)); }
void resetS19ToolsPort() { Slot::reset(); }

} // namespace kiv::s19tools
