// Entry point of the test programs of the platform up to the flasher and the simulators.
// Nothing above the flasher is linked, so nothing is wired: the ports keep their defaults
// unless a test binds them.
#include "tests/common/test_run.h"

int main(int argc, char** argv) { return kivtest::runTestProgram(argc, argv); }
