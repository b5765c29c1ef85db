// The members of the factory data window's module access that reach the system window:
// its CAN poll timer and its baud list.
#include "factorydb/window/werksdaten_module_access.h"

#include "can/can_baud_combo.h"
#include "flasher/system_window/frm_system.h"
#include "flasher/system_window/frm_system_show.h"

#include <QComboBox>
#include <QTimer>

namespace kiv::factorydb::window {

void WerksdatenModuleAccess::setCanPollEnabled(bool on)
{
    frmSystem* w = kiv::flasher::systemWindow();
    if (w && w->tiCanPoll) {
        if (on)
            w->tiCanPoll->start();
        else
            w->tiCanPoll->stop();
    }
}

void WerksdatenModuleAccess::followSystemBaud(int16_t baud)
{
    frmSystem* w = kiv::flasher::systemWindow();
    if (!w || !w->cbBaudrate)
        return;
    int16_t mode = 0;
    int32_t reg = 0;
    int16_t nr = baud;
    Combobox_CAN_Select(w->cbBaudrate, nr, mode, reg);
}

} // namespace kiv::factorydb::window
