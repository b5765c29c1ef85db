// The members of the module access that reach the system window: its selected list entry,
// its baud list and its scan button.
#include "service/moduledata/module_access.h"

#include "can/can_baud_combo.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/selection/module_selection.h"
#include "flasher/system_window/frm_system.h"
#include "flasher/system_window_services.h"
#include "shell/settings/settings.h"

#include <QComboBox>
#include <QListWidget>

namespace kiv::service {

bool ModuleAccess::selectedEntryHasText() const
{
    frmSystem* w = kiv::flasher::systemWindow();
    if (!w || !w->lbTeilnehmer)
        return false;
    QListWidgetItem* item = w->lbTeilnehmer->currentItem();
    return w->lbTeilnehmer->currentRow() >= 0 && item && !item->text().isEmpty();
}

void ModuleAccess::followSystemBaud(int16_t baud)
{
    frmSystem* w = kiv::flasher::systemWindow();
    if (!w || !w->cbBaudrate)
        return;
    int16_t mode = 0;
    int32_t reg = 0;
    Combobox_CAN_Select(w->cbBaudrate, baud, mode, reg);
}

int16_t ModuleAccess::scanAndWait()
{
    frmSystem* w = kiv::flasher::systemWindow();
    if (w)
        w->cbScan_Click();
    else
        SetBootloaderIDs_Scan(gBootloaderID, gBlMsgType, gBootloaderNibble);
    int16_t many = 0;
    return Wait_Scan_Finished(many);
}

} // namespace kiv::service
