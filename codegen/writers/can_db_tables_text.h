// The lines of can_db_tables.c and can_db_tables.h from the project's CAN tables.
#pragma once

#include "codegen/writers/c_text.h"

namespace kiv::codegen {

GeneratedText canDbTablesCText(const CodegenInput& in);
GeneratedText canDbTablesHText(const CodegenInput& in);
// The enumerators can_db_tables.h declares in one scope (buses, gateways, data points, blocks).
QStringList canEnumerators(const CodegenInput& in);

} // namespace kiv::codegen
