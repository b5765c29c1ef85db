// Binds the I/O definition database upgrade to the main window's file dialog.
#include "windows/main/wiring.h"

#include "graph/editors/iodef/io_def_upgrade.h"
#include "shell/dialogs/file_dialogs.h"
#include "windows/main/menu_handlers.h"

#include <QWidget>

namespace kiv::wiring {

void wireIoDefEditors()
{
    kiv::iodef::IoDefUpgradePort p;
    p.chooseOpenFile = [](const kiv::iodef::IoDefFileChoice& c) {
        QWidget* main = kiv::menu::menuPort().mainWindow ? kiv::menu::menuPort().mainWindow() : nullptr;
        return kiv::dialogs::chooseOpenFile(main, c.title, c.filter, c.defaultExt, c.startFolder, QString());
    };
    kiv::iodef::setIoDefUpgradePort(p);
}

} // namespace kiv::wiring
