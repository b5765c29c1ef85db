// Entry point of the test programs that link the whole program: the program's ports, then
// the tests.
#include "windows/main/wiring.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"
#include "tests/common/test_run.h"

int main(int argc, char** argv)
{
    return kivtest::runTestProgram(argc, argv, [] {
        // the program's ports, as main() binds them (tests rebind what they replace), and
        // again after every reset of the state
        kiv::wiring::wirePorts();
        kivtest::useProgramWiring();
        // the event log's calls and the procedures' errors, which the program does not keep
        kivtest::installEventLogRecorder();
        kivtest::installProcedureErrorRecorder();
    });
}
