// The download's port bound to what lies above the flasher: the system window's screenshot
// and the S0 check update.
#include "windows/main/wiring.h"

#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "graph/s0_check_update.h"
#include "shell/helpers/main_services.h"

namespace kiv::wiring {

void wireDownload()
{
    using namespace kiv::download;
    // The reader, the S0 check, the sound, the message box, the command-line flag and the event
    // row are the port's defaults; bound here is what lies above the flasher.
    DownloadPort p;
    p.updateS0Check = [](const QString& s19Path, const QString& partNumber, const QString& hwVersion) {
        return Update_S0_Check_Teilenummer(s19Path, partNumber, hwVersion);
    };
    p.screenshot = [] { kiv::shell::mainServices().logScreenshot(kiv::flasher::systemWindow()); };
    setDownloadPort(std::move(p));
}

void wireSystemWindow() { kiv::flasher::installSystemWindow(); }

} // namespace kiv::wiring
