// The lines of can_db_tables.c and can_db_tables.h from the project's CAN tables.
#pragma once

#include "codegen/writers/c_text.h"

namespace kiv::codegen {

GeneratedText canDbTablesCText(const CodegenInput& in, NameGate gate = NameGate::Refuse);
GeneratedText canDbTablesHText(const CodegenInput& in, NameGate gate = NameGate::Refuse);
// The enumerators can_db_tables.h declares in one scope (buses, gateways, data points, blocks).
QStringList canEnumerators(const CodegenInput& in);
// The user's names among them: the data points' and the blocks'.
QStringList canUserNames(const CodegenInput& in);

} // namespace kiv::codegen
