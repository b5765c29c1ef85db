// The symbol-file tools' port.
#include "graph/editors/sym/sym_tools_port.h"

#include "platform/state/port.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/main_services.h"

namespace kiv::sym {

namespace {
// the main window's open dialog
SymToolsPort defaults()
{
    SymToolsPort p;
    // The main window is looked up inside the lambda, at each choice, so the port can be set up
    // before that window exists.
    p.chooseOpenFile = [](const SymFileChoice& c) {
        return kiv::dialogs::chooseOpenFile(kiv::shell::mainWindow(), c.title, c.filter, c.defaultExt, c.startFolder,
                                            QString());
    };
    return p;
}
using Slot = kiv::state::PortSlot<SymToolsPort, defaults>;
} // namespace

SymToolsPort& symToolsPort() { return Slot::get(); }

void setSymToolsPort(SymToolsPort port) { Slot::set(std::move(port)); }
void resetSymToolsPort() { Slot::reset(); }

std::optional<QString> chooseSymToolFile(const SymFileChoice& choice)
{
    // Calling an empty std::function throws std::bad_function_call, so an unbound port is answered
    // here like a cancelled dialog.
    if (!symToolsPort().chooseOpenFile)
        return std::nullopt;
    return symToolsPort().chooseOpenFile(choice);
}

} // namespace kiv::sym
