// The settings file and the command line bound to the CAN layer's baud table and adapter
// families and the project databases' product list.
#include "windows/main/wiring.h"

#include "can/adapters/adapter_families.h"
#include "can/can_baud_table.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/product_list.h"
#include "shell/settings/settings_port.h"

namespace kiv::wiring {

void wireSettings()
{
    SettingsPort p;
    // Both directions go through Combobox_CAN_Get; the first argument alone decides whether text
    // becomes a register code or the reverse.
    p.baudTextToCode = [](QVariant& value, QString& errText, int16_t& userFlag) {
        return Combobox_CAN_Get(CAN_BAUD_TXT_TO_REG, value, errText, userFlag);
    };
    p.baudCodeToText = [](QVariant& value, QString& errText, int16_t& userFlag) {
        return Combobox_CAN_Get(CAN_BAUD_REG_TO_TXT, value, errText, userFlag);
    };
    p.baudCodeKnown = [](int32_t code) { return CAN_Baud_Reg_Known(code); };
    p.adapterNumberAccepted = kiv::can::adapterNumberAccepted;
    p.readProductList = [] { return Read_Product_List(0); };
    // The names are collected anew on each call in list order, so position i is element i of
    // gProduct_List.
    p.productNames = [] {
        QStringList names;
        for (const PRODUCT_STR& product : gProduct_List)
            names << product.Product_Name;
        return names;
    };
    p.productIndex = [] { return gProduct_Index; };
    p.setProductIndex = [](int16_t index) { gProduct_Index = index; };
    p.clearProductList = [] {
        // One default record stays in the cleared list, so index 0 still has an element behind it
        // while the count is 0. productNames then gives that record's name as its single entry.
        gProduct_List = {PRODUCT_STR{}};
        gProduct_Count = 0;
        gProduct_Index = 0;
    };
    setSettingsPort(std::move(p));
}

} // namespace kiv::wiring
