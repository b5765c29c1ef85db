// The list of module types and the access to an I/O definition database.
#pragma once

#include <QString>
#include <cstdint>

// Rebuilds gProduct_List and gProduct_Count from the files IO_DEF_<name>.MDB in the data
// folder: 0 read, 4 the data folder is missing.
int16_t Read_Product_List(int16_t flag = 0);

// Opens an I/O definition database and its tables: 0 opened.
int16_t DB_ADO_Open_IODEF(const QString& path);
// Reads the tables of the open I/O definition database into memory; the first non-zero
// status stops it.
int16_t DB_ADO_Read_All_IODEF();
// Closes the project databases.
void DB_ADO_Close_CANDP_IODEF();

// For a date text (empty: now, written back) the two-letter production-week code; for a
// two-letter code the date of that week.
QString KW_Code_Convert(QString& text);
