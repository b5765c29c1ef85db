// The symbol-file tools' port.
#include "editors/sym/sym_tools_port.h"

namespace kiv::sym {

// Built on first use, so it is ready even during static initialisation.
SymToolsPort& symToolsPort()
{
    static SymToolsPort port;
    return port;
}

void setSymToolsPort(SymToolsPort port) { symToolsPort() = std::move(port); }
void resetSymToolsPort() { symToolsPort() = SymToolsPort{}; }

std::optional<QString> chooseSymToolFile(const SymFileChoice& choice)
{
    // With no chooser set, the caller gets nullopt, not an empty call.
    if (!symToolsPort().chooseOpenFile)
        return std::nullopt;
    return symToolsPort().chooseOpenFile(choice);
}

} // namespace kiv::sym
