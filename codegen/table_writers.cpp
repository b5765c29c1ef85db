#include "codegen/table_writers.h"

// The table generation itself is not part of this build yet: nothing is written.
int16_t save_CAN_DB_TABLES_C_File(const QString&) { return 4; }
int16_t save_CAN_DB_TABLES_H_File(const QString&) { return 4; }
int16_t save_OS_IO_TABLES_C_File(const QString&) { return 4; }
int16_t save_OS_IO_TABLES_H_File(const QString&) { return 4; }
int16_t save_modulhardwarecode_C_File(const QString&) { return 4; }
