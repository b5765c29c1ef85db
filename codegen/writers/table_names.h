// The names the generated C tables declare themselves (macros, enumerators, type names and
// objects), found in what the writers emit for the project without the user's names.
#pragma once

#include "codegen/writers/codegen_input.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace kiv::codegen {

// The identifiers that C lines declare at file scope: every #define, the enumerators of
// each enum, typedef names and the objects declared or defined.
QSet<QString> declaredIdentifiers(const QStringList& lines);

// The names can_db_tables.c/.h and os_io_tables.c/.h declare for the project's switches, CAN
// buses and routes when they hold no block, data point, pin or index name of the user (the
// separator rows of the pin tables stay: the tables declare them too).
QSet<QString> tableOwnNames(const CodegenInput& in);

} // namespace kiv::codegen
