// The symbol-file tools' port.
#include "graph/editors/sym/sym_tools_port.h"

#include "platform/state/port.h"

namespace kiv::sym {

namespace {
SymToolsPort noToolsPort() { return {}; }
using Slot = kiv::state::PortSlot<SymToolsPort, noToolsPort>;
} // namespace

SymToolsPort& symToolsPort() { return Slot::get(); }

void setSymToolsPort(SymToolsPort port) { Slot::set(std::move(port)); }
void resetSymToolsPort() { Slot::reset(); }

std::optional<QString> chooseSymToolFile(const SymFileChoice& choice)
{
    if (!symToolsPort().chooseOpenFile)
        return std::nullopt;
    return symToolsPort().chooseOpenFile(choice);
}

} // namespace kiv::sym
