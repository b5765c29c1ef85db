// One row of the table IO_DEF_Setup of the factory store, as the setup window lists it.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One entry of the setup window's list; a mark counts only when it is -1.
struct IO_DEF_SETUP_STR {
    QString DB_Name;
    int16_t Select_KIV = 0;
    int16_t Select_JQ = 0;
    int16_t Changed = 0;
    int16_t Removed = 0;
    int16_t Added = 0;
};
using IoDefSetupList = std::vector<IO_DEF_SETUP_STR>;
