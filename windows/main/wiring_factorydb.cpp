// Binds the factory data window to its openers and its progress bar to the module transfers,
// and the factory store's calls of production to production's port.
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
    // Production's own port is looked up at each call, so that a port replaced later is the
    // one used.
    FactoryProductionPort p;
    p.logFill = [](PRODUCTION_LOG_STR& r, int16_t cat, int16_t state, int16_t type, const QString& user) {
        productionPort().logFill(r, cat, state, type, user);
    };
    p.logFillOrder = [](PRODUCTION_LOG_STR& r, int16_t cat, int16_t state, int16_t type, int16_t fa) {
        productionPort().logFillOrder(r, cat, state, type, fa);
    };
    p.logDbStatus = [](PRODUCTION_LOG_STR& r, bool row, bool second) { return productionPort().logDbStatus(r, row, second); };
    p.extLog = [](const QString& text, int32_t colour, bool bold, int16_t size, bool clear) {
        productionPort().extLog(text, colour, bold, size, clear);
    };
    p.adapterIndex = [](const QString& name, int16_t& index) { return productionPort().adapterIndex(name, index); };
    p.canType = [](const QString& text, int16_t& number) { return productionPort().canType(text, number); };
    p.checkPin = [](int16_t pin, int16_t adapter) { return productionPort().checkPin(pin, adapter); };
    p.pinOverview = [](const QString& name, QString& text) { return productionPort().pinOverview(name, text); };
    p.checkSpecialRoutineTnr = [] { productionPort().checkSpecialRoutineTnr(); };
    p.labelArr = [](const QString& text, const QString& sep, std::vector<int32_t>& values, QString& err) {
        return productionPort().labelArr(text, sep, values, err);
    };
    p.updateProductList = [](int16_t reselect, int16_t mode, QString& tnr) { productionPort().updateProductList(reselect, mode, tnr); };
    p.setAuthorityMode = [](bool disable, int16_t second) { productionPort().setAuthorityMode(disable, second); };
    setFactoryProductionPort(std::move(p));
}

} // namespace kiv::wiring
