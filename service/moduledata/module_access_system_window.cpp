// The members of the module access that reach the system window: its selected list entry,
// its baud list and its scan button.
#include "service/moduledata/module_access.h"

#include "flasher/protocol/module_commands.h"
#include "flasher/selection/module_selection.h"
#include "service/moduledata/module_access_window_port.h"
#include "shell/settings/settings_flasher.h"

namespace kiv::service {

bool ModuleAccess::selectedEntryHasText() const { return moduleAccessWindowPort().selectedEntryHasText(); }

void ModuleAccess::followSystemBaud(int16_t baud) { moduleAccessWindowPort().followSystemBaud(baud); }

int16_t ModuleAccess::scanAndWait()
{
    if (!moduleAccessWindowPort().clickScan())
        SetBootloaderIDs_Scan(gBootloaderID, gBlMsgType, gBootloaderNibble);
    int16_t many = 0;
    return Wait_Scan_Finished(many);
}

} // namespace kiv::service
