// The production window behind the registry, and the bridge's device seams.
#include "windows/main/wiring.h"

#include "can/can_baud_combo.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "production/bridge/production_ext.h"
#include "production/bridge/production_flasher_window.h"
#include "production/production_windows.h"
#include "windows/production/frm_produktion.h"
#include "shell/settings/settings_flasher.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QComboBox>
#include <QTimer>

namespace kiv::wiring {

void wireProduction()
{
    using kiv::windows::Window;
    kiv::windows::setWindowOpener(Window::frmProduktion, {frmProduktion_Show, frmProduktion_Unload});
    // The relay matrix and the label printer are the devices port's defaults. A run steers the open
    // system window: its CAN poll timer stops for the item (the production window's poller
    // serves the bus) and its baud box follows the program baud without changing the adapter.
    resetProductionDevicesPort();
    ProductionFlasherWindowPort flasher = productionFlasherWindowPort();
    flasher.flasherCanPoll = [](bool on) {
        if (frmSystem* w = kiv::flasher::systemWindow()) {
            if (on)
                w->tiCanPoll->start();
            else
                w->tiCanPoll->stop();
        }
    };
    flasher.flasherBaud = [](int16_t baudNumber) {
        frmSystem* w = kiv::flasher::systemWindow();
        if (!w)
            return;
        const QVariant tag = w->cbBaudrate->property("Tag");
        w->cbBaudrate->setProperty("Tag", QStringLiteral("X"));
        int16_t nr = baudNumber, selectMode = 0;
        int32_t userReg = gPeakBaudRateUser;
        Combobox_CAN_Select(w->cbBaudrate, nr, selectMode, userReg);
        w->cbBaudrate->setProperty("Tag", tag);
    };
    setProductionFlasherWindowPort(std::move(flasher));
}

} // namespace kiv::wiring
