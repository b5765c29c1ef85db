// What the other subsystems use of production, as one seam: the event log, the log pane,
// the relay-matrix adapter table, the special-routine list and the production window's
// public procedures. The defaults are production's own forms (the relay matrix's adapter
// table is the real one); the window's procedures do nothing until the wiring binds them.
// Tests put a recording fake in place.
#pragma once

#include "factorydb/factory_production_port.h"
#include "production/production_log.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>

struct ProductionPort {
    // The part the factory store uses as well (event log, log pane, relay-matrix look-ups,
    // special routines, labels, the window's product list and authority mode); the wiring
    // hands this very part to the factory store.
    FactoryProductionPort shared;

    // RelaisMatrix_Init_Adapter_Cfg: 0 when the adapter table is usable
    std::function<int16_t()> initAdapterCfg;
    // RelaisMatrix_Fill_Adapter_Combo: the entries of the adapter combo ("" first)
    std::function<QStringList()> adapterComboEntries;
    // RelaisMatrix_Fill_CAN_Type_Combo: the entries of the CAN-type combo ("" first)
    std::function<QStringList()> canTypeComboEntries;
    // cdBearbeiten_Click: the production window's edit button
    std::function<void()> editClick;
};

ProductionPort& productionPort();
// Members left empty take the default.
void setProductionPort(ProductionPort port);
void resetProductionPort();

namespace kiv::production {

// The defaults of the port.
ProductionPort defaultProductionPort();

} // namespace kiv::production
