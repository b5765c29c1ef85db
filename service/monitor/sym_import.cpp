/*
 * Reports that no symbol-file reader exists and answers each import with 4.
 */
#include "service/monitor/sym_import.h"

namespace kiv::monitor {
bool symImportAvailable() { return false; }
int16_t runSymImport(const QString&) { return 4; }
} // namespace kiv::monitor
