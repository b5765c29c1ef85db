// The writers of the generated C sources from the open project's in-memory tables.
// Each takes the full output path and returns 0 when the file was written, else 4.
#pragma once

#include <QString>
#include <cstdint>

int16_t save_CAN_DB_TABLES_C_File(const QString& path);
int16_t save_CAN_DB_TABLES_H_File(const QString& path);
int16_t save_OS_IO_TABLES_C_File(const QString& path);
int16_t save_OS_IO_TABLES_H_File(const QString& path);
int16_t save_modulhardwarecode_C_File(const QString& path);
