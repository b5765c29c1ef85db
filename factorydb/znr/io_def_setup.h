// Which I/O definition databases go into which setup data: the table IO_DEF_Setup of the
// factory store, read into and saved from the setup window's list.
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

// Every row ordered by DB_Name into the list (an empty table leaves it as it was): 0, or 3.
int16_t DB_ADO_Read_Setup_DB(IoDefSetupList& list, int16_t& count);
// Mode 0: rows of the second list marked Removed deleted, rows of the first marked Added
// inserted; mode 1: rows of the first marked Changed updated; other modes write nothing.
// One transaction: 0, or 3 with nothing written.
int16_t DB_ADO_Save_Setup_DB(int16_t mode, IoDefSetupList& list, int16_t count, IoDefSetupList& second,
                             int16_t secondCount);
