// The list of module types and the access to an I/O definition database.
#pragma once

#include "projectdb/project_db.h"

#include <QString>
#include <cstdint>

// Rebuilds gProduct_List and gProduct_Count from the files IO_DEF_<name>.MDB in the data
// folder: 0 read, 4 the data folder is missing.
int16_t Read_Product_List(int16_t flag = 0);

// For a date text (empty: now, written back) the two-letter production-week code; for a
// two-letter code the date of that week.
QString KW_Code_Convert(QString& text);
