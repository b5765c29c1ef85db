// Entry point of the test programs that link the whole program: a QApplication on the
// offscreen platform, the program's ports, then GoogleTest.
#include "windows/main/wiring.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"
#include "tests/common/test_environment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kivtest::setTestEnvironment();
    QApplication app(argc, argv);
    // the program's ports, as main() binds them (tests rebind what they replace)
    kiv::wiring::wirePorts();
    // and again after every reset of the state
    kivtest::useProgramWiring();
    // the event log's calls, which the program does not keep
    kivtest::installEventLogRecorder();
    // the prompt requests, the shows of unbuilt windows and the procedures' errors, which the
    // program does not keep either
    kivtest::installPromptRecorder();
    kivtest::installWindowShowRecorder();
    kivtest::installProcedureErrorRecorder();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kivtest::FreshUserSettings);
    return RUN_ALL_TESTS();
}
