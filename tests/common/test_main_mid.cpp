// Entry point of the test programs of the layers up to the factory database: a QApplication
// on the offscreen platform, then GoogleTest. Neither the production layer nor the windows
// are linked, so nothing is wired: the ports keep their defaults unless a test binds them.
#include "tests/common/recorders.h"
#include "tests/common/test_environment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kivtest::setTestEnvironment();
    QApplication app(argc, argv);
    // the prompt requests, the shows of unbuilt windows and the database procedures' errors,
    // which the program does not keep
    kivtest::installPromptRecorder();
    kivtest::installWindowShowRecorder();
    kivtest::installProcedureErrorRecorder();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kivtest::FreshUserSettings);
    return RUN_ALL_TESTS();
}
