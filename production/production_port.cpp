/*
 * Builds the table of callbacks through which other subsystems reach production, and keeps the
 * current table in one slot that can be read, replaced or reset. The defaults mostly forward to
 * free functions and translate between the port's plain bool and integer parameters and the
 * by-reference forms behind them. They capture nothing and read the global state at the time of
 * the call, so copies of the table behave alike.
 */
#include "production/production_port.h"

#include "platform/state/port.h"

#include "records/production_globals.h"
#include "production/relay_matrix_rules.h"
#include "production/special_routines.h"
#include "production/relaymatrix/relay_matrix.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"

namespace kiv::production {
namespace {

void checkSpecialRoutines() { Special_Routines_Check_TNR(); }

} // namespace

ProductionPort defaultProductionPort()
{
    ProductionPort p;
    p.shared.logFill = [](PRODUCTION_LOG_STR& r, int16_t cat, int16_t state, int16_t type, const QString& user) {
        Production_Log_Fill(r, cat, state, type, user);
    };
    p.shared.logFillOrder = [](PRODUCTION_LOG_STR& r, int16_t cat, int16_t state, int16_t type, int16_t fa) {
        Production_Log_Fill_Order(r, cat, state, type, fa);
    };
    // The target takes its flags by non-const reference, so named locals are needed; true travels
    // as -1. The argument called second arrives there as silent: when true, a failure shows no
    // box. The QVariant result is narrowed back to the status number.
    p.shared.logDbStatus = [](PRODUCTION_LOG_STR& r, bool writeRow, bool second) {
        int16_t w = writeRow ? -1 : 0;
        int16_t s = second ? -1 : 0;
        return int16_t(Production_Log_DB_Status(r, w, s).toInt());
    };
    // The bold flag goes as -1 or 0, while size and clear are wrapped in QVariants that must be
    // named to bind to the references.
    p.shared.extLog = [](const QString& text, int32_t colour, bool bold, int16_t size, bool clear) {
        int16_t b = bold ? -1 : 0;
        QVariant sz(size);
        QVariant cl(clear);
        Production_Ext_Log(text, colour, b, sz, cl);
    };
    // The relay matrix's adapter table.
    p.initAdapterCfg = [] { return RelaisMatrix_Init_Adapter_Cfg(); };
    p.adapterComboEntries = [] { return kiv::relaymatrix::adapterComboEntries(); };
    p.canTypeComboEntries = [] { return kiv::relaymatrix::canTypeComboEntries(); };
    p.shared.adapterIndex = [](const QString& name, int16_t& index) { return RelaisMatrix_Get_Adapter_Index(name, index); };
    p.shared.canType = [](const QString& text, int16_t& number) { return RelaisMatrix_Get_CAN_Type(text, number); };
    p.shared.checkPin = [](int16_t pin, int16_t adapter) { return RelaisMatrix_Check_Pin(pin, adapter); };
    p.shared.pinOverview = [](const QString& name, QString& text) { return RelaisMatrix_Pin_Overview(name, text); };
    p.shared.checkSpecialRoutineTnr = [] { checkSpecialRoutines(); };
    p.shared.labelArr = [](const QString& text, const QString& sep, std::vector<int32_t>& values, QString& err) {
        return Get_Label_Arr(text, sep, values, err);
    };
    // the production window's procedures: bound by the wiring (wiring_orders, wiring_articles)
    p.shared.updateProductList = [](int16_t, int16_t, QString&) {};
    // An empty body rather than an unset member: calling an empty std::function throws, while this
    // does nothing until it is replaced.
    p.shared.setAuthorityMode = [](bool, int16_t) {};
    // Works as a toggle. An open edit is closed whatever the mode; a closed one opens only while
    // gFA_Mode is non-zero, and the order's part number is copied to gWerksdatenTNR before
    // EditOpen is set. With both at 0 a click changes nothing.
    p.editClick = [] {
        if (EditOpen != 0) {
            EditOpen = 0;
            return;
        }
        if (gFA_Mode != 0) {
            gWerksdatenTNR = gFA.Teilenummer;
            EditOpen = 1;
        }
    };
    return p;
}

} // namespace kiv::production

namespace {
using Slot = kiv::state::PortSlot<ProductionPort, kiv::production::defaultProductionPort>;
} // namespace

ProductionPort& productionPort() { return Slot::get(); }

void setProductionPort(ProductionPort port) { Slot::set(std::move(port)); }

void resetProductionPort() { Slot::reset(); }
