// Which I/O definition databases go into which setup data: the table IO_DEF_Setup of the
// factory store, read into and saved from the setup window's list.
#pragma once

#include "records/io_def_setup_record.h"

#include <cstdint>


// Every row ordered by DB_Name into the list (an empty table leaves it as it was): 0, or 3.
int16_t DB_ADO_Read_Setup_DB(IoDefSetupList& list, int16_t& count);
// Mode 0: rows of the second list marked Removed deleted, rows of the first marked Added
// inserted; mode 1: rows of the first marked Changed updated; other modes write nothing.
// One transaction: 0, or 3 with nothing written.
int16_t DB_ADO_Save_Setup_DB(int16_t mode, IoDefSetupList& list, int16_t count, IoDefSetupList& second,
                             int16_t secondCount);
