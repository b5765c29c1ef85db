// The writers of the generated C sources from the open project's in-memory tables.
// Each takes the full output path and returns 0 when the file was written, else 4. A failed
// write of can_db_tables.c or os_io_tables.c removes the old file (after the error box), so
// no build compiles stale tables; the other writers leave the old file as it was. Tables whose
// enumerations would declare one name twice are not written, and their old file is removed.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

int16_t save_CAN_DB_TABLES_C_File(const QString& path);
int16_t save_CAN_DB_TABLES_H_File(const QString& path);
int16_t save_OS_IO_TABLES_C_File(const QString& path);
int16_t save_OS_IO_TABLES_H_File(const QString& path);
int16_t save_modulhardwarecode_C_File(const QString& path);

namespace kiv::codegen {

// What the last writer call reported: its status, the error text ("" on success) and the
// warnings of the encoding.
struct WriterReport {
    int16_t status = 0;
    QString error;
    QStringList warnings;
};
const WriterReport& lastWriterReport();

// Where maker-mode texts for the graph window's status display go (default: nowhere).
struct CodegenStatusPort {
    std::function<void(const QString& line)> statusDisplay;
};
CodegenStatusPort& codegenStatusPort();
void setCodegenStatusPort(CodegenStatusPort port);
void resetCodegenStatusPort();

} // namespace kiv::codegen
