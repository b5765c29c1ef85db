// Binds the factory data window to its openers and its progress bar to the module transfers,
// and the factory store's calls of production to production's own code and window.
#include "windows/main/wiring.h"

#include "can/can_baud_combo.h"
#include "factorydb/factory_production_port.h"
#include "factorydb/factorydb_services.h"
#include "windows/factorydb/frm_moduldaten_db.h"
#include "factorydb/window/werksdaten_system_window_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/module_data/module_data.h"
#include "flasher/protocol/protocol_globals.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "production/production_port.h"
#include "windows/production/frm_produktion.h"
#include "shell/windows/window_registry.h"

#include <QComboBox>
#include <QTimer>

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

void wireWerksdatenSystemWindow()
{
    kiv::factorydb::window::WerksdatenSystemWindowPort p;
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
    kiv::factorydb::window::setWerksdatenSystemWindowPort(std::move(p));
}

void wireFactoryProduction()
{
    // Production's own code, bound directly; the window's procedures reach the production
    // window while it is loaded.
    const ProductionPort own = kiv::production::defaultProductionPort();
    FactoryProductionPort p;
    p.logFill = own.logFill;
    p.logFillOrder = own.logFillOrder;
    p.logDbStatus = own.logDbStatus;
    p.extLog = own.extLog;
    p.adapterIndex = own.adapterIndex;
    p.canType = own.canType;
    p.checkPin = own.checkPin;
    p.pinOverview = own.pinOverview;
    p.checkSpecialRoutineTnr = own.checkSpecialRoutineTnr;
    p.labelArr = own.labelArr;
    p.updateProductList = [](int16_t find, int16_t loadMode, QString& partNumber) {
        if (frmProduktion* w = frmProduktion_Instance())
            w->articleSelection().Update_Produktliste(find, loadMode, partNumber);
    };
    p.setAuthorityMode = [](bool lockAll, int16_t lockProg) {
        if (frmProduktion* w = frmProduktion_Instance())
            w->setAuthorityMode(lockAll, lockProg != 0);
    };
    setFactoryProductionPort(std::move(p));
}

} // namespace kiv::wiring
