// Binds the module data, Velk and parameter-mask windows to their show functions and to the
// main window.
#include "shell/main/wiring.h"

#include "service/moduledata/frm_moduldaten.h"
#include "service/orn/frm_addon_orn.h"
#include "service/service_window_port.h"
#include "service/service_windows.h"
#include "service/velk/frm_addon_velk.h"
#include "shell/main/menu_handlers.h"

#include <QWidget>

namespace kiv::wiring {

void wireServiceWindows()
{
    kiv::service::setWindowOpener(QStringLiteral("frmModuldaten"), kiv::moduledata::showModuleDataWindow);
    kiv::service::setWindowOpener(QStringLiteral("frmAddOnVelk"), kiv::velk::showVelkWindow);
    kiv::service::setWindowOpener(QStringLiteral("frmAddOnORN"), kiv::orn::showOrnWindow);
    kiv::service::ServiceWindowPort port;
    auto main = [] { return kiv::menu::menuHost().mainWindow ? kiv::menu::menuHost().mainWindow() : nullptr; };
    port.mainWindowState = [main] {
        QWidget* w = main();
        if (!w)
            return -1;
        return w->isMaximized() ? 2 : w->isMinimized() ? 1 : 0;
    };
    port.mainWindowWidth = [main] {
        QWidget* w = main();
        return w ? w->width() : 0;
    };
    port.setMainWindowWidth = [main](int width) {
        if (QWidget* w = main())
            w->resize(width, w->height());
    };
    kiv::service::setServiceWindowPort(std::move(port));
}

} // namespace kiv::wiring
