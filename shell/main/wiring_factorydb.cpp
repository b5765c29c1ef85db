// Binds the factory data window to its openers and its progress bar to the module transfers.
#include "shell/main/wiring.h"

#include "factorydb/factorydb_services.h"
#include "factorydb/window/frm_moduldaten_db.h"
#include "flasher/download/flasher_window.h"
#include "flasher/module_data/module_data.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/windows/window_registry.h"

namespace kiv::wiring {

void wireFactoryDataWindow()
{
    using kiv::windows::Window;
    kiv::windows::setWindowOpener(Window::frmModuldatenDB, {frmModuldatenDB_Show, frmModuldatenDB_Unload});
    auto setPB = [](int value) {
        if (frmModuldatenDB* w = kiv::factorydb::window::factoryDataWindow(); w && gModuldatenDBLoaded == 1)
            w->SetPB(value);
    };
    kiv::download::werksdatenSetPB() = setPB;
    kiv::module_data::progressSink() = [setPB](int16_t v) { setPB(v); };
}

} // namespace kiv::wiring
