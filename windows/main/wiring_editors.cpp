// Binds the symbol-file menu tools to the main window's open dialog.
#include "windows/main/wiring.h"

#include "graph/editors/sym/sym_tools_port.h"
#include "shell/dialogs/file_dialogs.h"
#include "windows/main/menu_handlers.h"

namespace kiv::wiring {

void wireEditors()
{
    kiv::sym::SymToolsPort p;
    p.chooseOpenFile = [](const kiv::sym::SymFileChoice& c) {
        QWidget* owner = kiv::menu::menuPort().mainWindow ? kiv::menu::menuPort().mainWindow() : nullptr;
        return kiv::dialogs::chooseOpenFile(owner, c.title, c.filter, c.defaultExt, c.startFolder, QString());
    };
    kiv::sym::setSymToolsPort(std::move(p));
}

} // namespace kiv::wiring
