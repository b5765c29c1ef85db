// Binds the factory data window to its openers and its progress bar to the module transfers,
// and the factory store's calls of production to production's own code and window.
#include "windows/main/wiring.h"

#include "can/can_baud_combo.h"
#include "factorydb/factory_production_port.h"
#include "factorydb/factorydb_services.h"
#include "windows/factorydb/frm_moduldaten_db.h"
#include "factorydb/controller/factory_data_system_window_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "production/production_port.h"
#include "windows/production/frm_produktion.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QComboBox>
#include <QTimer>

namespace kiv::wiring {

void wireFactoryDataWindow()
{
    using kiv::windows::Window;
    kiv::windows::setWindowOpener(Window::frmModuldatenDB, {frmModuldatenDB_Show, frmModuldatenDB_Unload});
    // the module transfers move it through the download's Werksdaten_Set_Progress
    kiv::download::FactoryDataProgressPort progress;
    progress.setProgress = [](int value) {
        if (frmModuldatenDB* w = kiv::factorydb::window::factoryDataWindow(); w && gModuldatenDBLoaded == 1)
            w->SetPB(value);
    };
    kiv::download::setFactoryDataProgressPort(std::move(progress));
}

void wireFactoryDataSystemWindow()
{
    kiv::factorydb::window::FactoryDataSystemWindowPort p;
    p.setCanPollEnabled = [](bool on) {
        frmSystem* w = kiv::flasher::systemWindow();
        if (w && w->tiCanPoll) {
            if (on)
                w->tiCanPoll->start();
            else
                w->tiCanPoll->stop();
        }
    };
    p.followSystemBaud = [](int16_t baud) {
        frmSystem* w = kiv::flasher::systemWindow();
        if (!w || !w->cbBaudrate)
            return;
        int16_t mode = 0;
        int32_t reg = 0;
        int16_t nr = baud;
        Combobox_CAN_Select(w->cbBaudrate, nr, mode, reg);
    };
    kiv::factorydb::window::setFactoryDataSystemWindowPort(std::move(p));
}

void wireFactoryProduction()
{
    // The production window's procedures in the part of production's port that the factory
    // store shares (they reach the window while it is loaded); then that part itself goes to
    // the factory store.
    ProductionPort port = productionPort();
    port.shared.updateProductList = [](int16_t find, int16_t loadMode, QString& partNumber) {
        if (frmProduktion* w = frmProduktion_Instance())
            w->articleSelection().Update_Produktliste(find, loadMode, partNumber);
    };
    port.shared.setAuthorityMode = [](bool lockAll, int16_t lockProg) {
        if (frmProduktion* w = frmProduktion_Instance())
            w->setAuthorityMode(lockAll, lockProg != 0);
    };
    setProductionPort(port);
    setFactoryProductionPort(productionPort().shared);
}

} // namespace kiv::wiring
