#include "projectdb/FKT_DB/fkt_db.h"

std::vector<PRODUCT_STR> gProduct_List;
int16_t gProduct_Count = 0;
int16_t gProduct_Index = 0;
std::vector<CAN_BAUDRATE_STR> gProject_CAN_Baudrate;
MCU_HW_DEF_STR gMCU_HW_DEF;

namespace kiv::projectdb {
void resetProjectTables()
{
    gProduct_List.clear();
    gProduct_Count = 0;
    gProduct_Index = 0;
    gProject_CAN_Baudrate.clear();
    gMCU_HW_DEF = MCU_HW_DEF_STR();
}
} // namespace kiv::projectdb
