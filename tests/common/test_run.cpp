#include "tests/common/test_run.h"

#include "tests/common/shell_recorders.h"
#include "tests/common/test_environment.h"

#include <QApplication>
#include <gtest/gtest.h>

int kivtest::runTestProgram(int argc, char** argv, const std::function<void()>& levelSetUp)
{
    setTestEnvironment();
    QApplication app(argc, argv);
    if (levelSetUp)
        levelSetUp();
    // the prompt requests and the shows of unbuilt windows, which the program does not keep
    installPromptRecorder();
    installWindowShowRecorder();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshUserSettings);
    return RUN_ALL_TESTS();
}
