// Binds the ports of the lower layers to the parts of the program above them.
#include "shell/main/wiring.h"

#include "flasher/system_window_services.h"
#include "service/moduledata/frm_moduldaten.h"
#include "service/orn/frm_addon_orn.h"
#include "service/service_windows.h"
#include "service/velk/frm_addon_velk.h"

namespace kiv::wiring {

namespace {

// The module data, Velk and ORN windows behind their show functions.
void wireServiceWindows()
{
    kiv::service::setWindowOpener(QStringLiteral("frmModuldaten"), kiv::moduledata::showModuleDataWindow);
    kiv::service::setWindowOpener(QStringLiteral("frmAddOnVelk"), kiv::velk::showVelkWindow);
    kiv::service::setWindowOpener(QStringLiteral("frmAddOnORN"), kiv::orn::showOrnWindow);
}

} // namespace

void wireProgram()
{
    // the flasher menu and the flashing start modes open the real system window
    kiv::flasher::installSystemWindow();
    wireServiceWindows();
}

} // namespace kiv::wiring
