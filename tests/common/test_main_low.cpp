// Entry point of the test programs of the platform up to the flasher and the simulators: a
// QApplication on the offscreen platform, then GoogleTest. Nothing above the flasher is
// linked, so nothing is wired: the ports keep their defaults unless a test binds them.
#include "tests/common/shell_recorders.h"
#include "tests/common/test_environment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kivtest::setTestEnvironment();
    QApplication app(argc, argv);
    // the prompt requests and the shows of unbuilt windows, which the program does not keep
    kivtest::installPromptRecorder();
    kivtest::installWindowShowRecorder();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kivtest::FreshUserSettings);
    return RUN_ALL_TESTS();
}
