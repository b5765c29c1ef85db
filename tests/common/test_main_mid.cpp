// Entry point of the test programs of the layers up to the factory database. Neither the
// production layer nor the windows are linked, so nothing is wired: the ports keep their
// defaults unless a test binds them.
#include "tests/common/recorders.h"
#include "tests/common/test_run.h"

int main(int argc, char** argv)
{
    // the database procedures' errors, which the program does not keep
    return kivtest::runTestProgram(argc, argv, [] { kivtest::installProcedureErrorRecorder(); });
}
