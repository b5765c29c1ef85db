// What the factory data window and the order look-ups use of production: the event log and
// its log line, the relay-matrix adapter table, the special-routine list, the label list and
// the production window's procedures. The defaults do nothing (a look-up reports "not found",
// the event row "not written"); the program's wiring hands it production's own port's part.
#pragma once

#include "records/production_log_record.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct FactoryProductionPort {
    // Production's own port holds this struct as its part shared with the factory store.
    using PortPart = void;

    // Production_Log_Fill (record, category flag, state, type, user text)
    std::function<void(PRODUCTION_LOG_STR&, int16_t, int16_t, int16_t, const QString&)> logFill;
    // Production_Log_Fill_Order (record, category flag, state, type, FA flag)
    std::function<void(PRODUCTION_LOG_STR&, int16_t, int16_t, int16_t, int16_t)> logFillOrder;
    // Production_Log_DB_Status (record, write log row, second flag); 0 written
    std::function<int16_t(PRODUCTION_LOG_STR&, bool, bool)> logDbStatus;
    // Production_Ext_Log (text, colour, bold, size, clear)
    std::function<void(const QString&, int32_t, bool, int16_t, bool)> extLog;
    // RelaisMatrix_Get_Adapter_Index (name, index by reference)
    std::function<int16_t(const QString&, int16_t&)> adapterIndex;
    // RelaisMatrix_Get_CAN_Type (text, number by reference)
    std::function<int16_t(const QString&, int16_t&)> canType;
    // RelaisMatrix_Check_Pin (pin, adapter index): 0 when the pin has a bus
    std::function<int16_t(int16_t, int16_t)> checkPin;
    // RelaisMatrix_Pin_Overview (adapter name, text by reference)
    std::function<int16_t(const QString&, QString&)> pinOverview;
    // Special_Routines_Check_TNR
    std::function<void()> checkSpecialRoutineTnr;
    // Get_Label_Arr (text, separator, values by reference, error text by reference)
    std::function<int16_t(const QString&, const QString&, std::vector<int32_t>&, QString&)> labelArr;
    // Update_Produktliste (reselect, display mode, part number by reference)
    std::function<void(int16_t, int16_t, QString&)> updateProductList;
    // Set_Authority_Mode (disable, second argument)
    std::function<void(bool, int16_t)> setAuthorityMode;
};

// The port in use; tests may replace members.
FactoryProductionPort& factoryProductionPort();
void setFactoryProductionPort(FactoryProductionPort port);
// Back to the defaults that do nothing.
void resetFactoryProductionPort();
