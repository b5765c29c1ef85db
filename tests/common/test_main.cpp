// Entry point of every test program: a QApplication on the offscreen platform, then GoogleTest.
#include "shell/main/wiring.h"

#include <QApplication>
#include <QTemporaryDir>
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
    // A settings file of the user's own (the program's place for it when the program
    // folder holds none) goes into a folder of this run, never into the user's home.
    QTemporaryDir userConfig;
    setenv("XDG_CONFIG_HOME", userConfig.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    // the program's ports, as main() binds them (tests rebind what they replace)
    kiv::wiring::wirePorts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
