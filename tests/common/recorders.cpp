/*
 * Holds the last database procedure error in one record for the process: the installed watch
 * overwrites it, and tests read or clear it.
 */
#include "tests/common/recorders.h"

namespace kivtest {
namespace {
struct ProcedureError {
    QString procedure, text;
};
ProcedureError& procedureError()
{
    // Made on first use, so it does not depend on the order of static initialisation.
    static ProcedureError e;
    return e;
}
} // namespace

void installProcedureErrorRecorder()
{
    kiv::db::setProcedureErrorWatch([](const QString& procedure, const QString& text) {
        procedureError() = {procedure, text};
    });
}

QString lastProcedureError() { return procedureError().text; }
QString lastProcedureName() { return procedureError().procedure; }
void clearProcedureError() { procedureError() = ProcedureError(); }

} // namespace kivtest
