// What the other subsystems use of production, as one seam: the event log, the log pane,
// the relay-matrix adapter table, the special-routine list and the production window's
// public procedures. The defaults are production's own forms (the relay matrix's adapter
// table is the real one); the window's procedures do nothing until the wiring binds them.
// Tests put a recording fake in place.
#pragma once

#include "production/production_log.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>

struct ProductionPort {
    // Production_Log_Fill (record, category flag, state, type, user text)
    std::function<void(PRODUCTION_LOG_STR&, int16_t, int16_t, int16_t, const QString&)> logFill;
    // Production_Log_Fill_Order (record, category flag, state, type, FA flag)
    std::function<void(PRODUCTION_LOG_STR&, int16_t, int16_t, int16_t, int16_t)> logFillOrder;
    // Production_Log_DB_Status (record, write log row, second flag); 0 written
    std::function<int16_t(PRODUCTION_LOG_STR&, bool, bool)> logDbStatus;
    // Production_Ext_Log (text, colour 0 black / 255 red / blue, bold, size, clear)
    std::function<void(const QString&, int32_t, bool, int16_t, bool)> extLog;

    // RelaisMatrix_Init_Adapter_Cfg: 0 when the adapter table is usable
    std::function<int16_t()> initAdapterCfg;
    // RelaisMatrix_Fill_Adapter_Combo: the entries of the adapter combo ("" first)
    std::function<QStringList()> adapterComboEntries;
    // RelaisMatrix_Fill_CAN_Type_Combo: the entries of the CAN-type combo ("" first)
    std::function<QStringList()> canTypeComboEntries;
    // RelaisMatrix_Get_Adapter_Index (name, index by reference)
    std::function<int16_t(const QString&, int16_t&)> adapterIndex;
    // RelaisMatrix_Get_CAN_Type (text, number by reference)
    std::function<int16_t(const QString&, int16_t&)> canType;
    // RelaisMatrix_Check_Pin (pin, adapter index): 0 when the pin has a bus
    std::function<int16_t(int16_t, int16_t)> checkPin;
    // RelaisMatrix_Pin_Overview (adapter name, text by reference)
    std::function<int16_t(const QString&, QString&)> pinOverview;
    // Special_Routines_Check_TNR: builds gSpecialRoutineTNR once
    std::function<void()> checkSpecialRoutineTnr;
    // Get_Label_Arr (text, separator, values by reference, error text by reference)
    std::function<int16_t(const QString&, const QString&, std::vector<int32_t>&, QString&)> labelArr;
    // Update_Produktliste (reselect, display mode, part number by reference)
    std::function<void(int16_t, int16_t, QString&)> updateProductList;
    // Set_Authority_Mode (disable, second argument)
    std::function<void(bool, int16_t)> setAuthorityMode;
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
