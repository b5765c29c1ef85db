// Entry point of every test program: a QApplication on the offscreen platform, then GoogleTest.
#include "shell/main/wiring.h"
#include "tests/common/all_state.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>
#include "kiv_test_paths.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef KIV_TEST_BIN_DIR
    if (!std::getenv("KIV_BIN_DIR"))
        setenv("KIV_BIN_DIR", KIV_TEST_BIN_DIR, 1);
#endif
    QApplication app(argc, argv);
    // the program's ports, as main() binds them (tests rebind what they replace)
    kiv::wiring::wirePorts();
    // the event log's calls, which the program does not keep
    kivtest::installEventLogRecorder();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
