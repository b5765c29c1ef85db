// Binds the CAN database editor to the window registry; the graphical-programming window
// opens it through Window::frmDB_Edit.
#include "windows/main/wiring.h"

#include "windows/editors/candb/frm_db_edit.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireCanDbEditor()
{
    kiv::windows::setWindowOpener(kiv::windows::Window::frmDB_Edit,
                                  {kiv::candb::showDbEditWindow, kiv::candb::unloadDbEditWindow});
}

} // namespace kiv::wiring
