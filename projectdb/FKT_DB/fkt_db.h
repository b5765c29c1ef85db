// The shared in-memory tables of the project databases: the module types found in the
// data folder, the project's bit-timing rows and the module description row.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One module type: an I/O definition database IO_DEF_<Product_Name>.MDB in the data folder.
struct PRODUCT_STR {
    QString Product_Name;
};

// One bit-timing row.
struct CAN_BAUDRATE_STR {
    int16_t Jump_Width = 0;
    int16_t Prescaler = 0;
    int16_t Time_Segment1 = 0;
    int16_t Time_Segment2 = 0;
    int16_t Clock_Source = 0; // 1 the bus clock, 0 the oscillator
};

// The module description row of the open project.
struct MCU_HW_DEF_STR {
    QString HW_OSC_CLK;     // "OSC_CLK_8MHZ", "OSC_CLK_4MHZ"
    int16_t HW_BUS_CLK = 0; // bus clock in whole MHz
};

extern std::vector<PRODUCT_STR> gProduct_List;
extern int16_t gProduct_Count;
extern int16_t gProduct_Index;
// One bit-timing row per CAN bus of the project.
extern std::vector<CAN_BAUDRATE_STR> gProject_CAN_Baudrate;
extern MCU_HW_DEF_STR gMCU_HW_DEF;

namespace kiv::projectdb {
void resetProjectTables();
}
