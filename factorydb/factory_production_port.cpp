/*
 * Provides the production functions that factory-data code calls, as a replaceable set of
 * callbacks. Until real ones are set, actions do nothing and queries return a fixed non-zero
 * status without touching their output arguments.
 */
#include "factorydb/factory_production_port.h"

#include "platform/state/port.h"

namespace {
// Give each new member a default here too, since calling an empty std::function throws.
FactoryProductionPort defaults()
{
    FactoryProductionPort p;
    p.logFill = [](PRODUCTION_LOG_STR&, int16_t, int16_t, int16_t, const QString&) {};
    p.logFillOrder = [](PRODUCTION_LOG_STR&, int16_t, int16_t, int16_t, int16_t) {};
    p.logDbStatus = [](PRODUCTION_LOG_STR&, bool, bool) { return int16_t(3); };
    p.extLog = [](const QString&, int32_t, bool, int16_t, bool) {};
    p.adapterIndex = [](const QString&, int16_t&) { return int16_t(1); };
    p.canType = [](const QString&, int16_t&) { return int16_t(1); };
    p.checkPin = [](int16_t, int16_t) { return int16_t(1); };
    p.pinOverview = [](const QString&, QString&) { return int16_t(1); };
    p.checkSpecialRoutineTnr = [] {};
    // labelCountsDoubtful reads this 1 as a refusal, so under the defaults it reports every label
    // count as doubtful.
    p.labelArr = [](const QString&, const QString&, std::vector<int32_t>&, QString&) { return int16_t(1); };
    p.updateProductList = [](int16_t, int16_t, QString&) {};
    p.setAuthorityMode = [](bool, int16_t) {};
    return p;
}
using Slot = kiv::state::PortSlot<FactoryProductionPort, defaults>;
} // namespace

FactoryProductionPort& factoryProductionPort() { return Slot::get(); }

void setFactoryProductionPort(FactoryProductionPort port) { Slot::set(std::move(port)); }

void resetFactoryProductionPort() { Slot::reset(); }
