// What the program was asked that only tests look at; the program keeps none of it.
// test_main installs the recorders.
#pragma once

#include "projectdb/dbaccess/db_error.h"
#include "tests/common/shell_recorders.h"

namespace kivtest {

// The last error text a database procedure reported, and who reported it ("" until then).
void installProcedureErrorRecorder();
QString lastProcedureError();
QString lastProcedureName();
void clearProcedureError();

} // namespace kivtest
