// The symbol-file import as the CAN monitor calls it.
#pragma once

#include <QString>
#include <cstdint>

namespace kiv::monitor {
// Whether a symbol-file reader is built in.
bool symImportAvailable();
// Reads the file into the shared CAN tables: 0 read, 4 not.
int16_t runSymImport(const QString& path);
} // namespace kiv::monitor
