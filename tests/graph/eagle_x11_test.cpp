// The X11 window layer under Xvfb: a child process's window found by process id and title,
// then closed through its close request.
#include "platform/eagle_host/process_alive.h"
#include "platform/eagle_host/process_windows.h"
#include "tests/common/test_paths.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the real window layer against a private X server, so neither a desktop nor the window files
// of the other tests are involved. The server has to be up before the layer connects, and the
// layer before the window is looked for.
TEST(EagleX11, FindsAChildsWindowByPidAndTitleAndClosesIt)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    kivtest::ScratchDir dir;
    QProcess server;
    // -displayfd tells the display number the server chose.
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(5000));
    // Waiting for a complete line keeps a partly written display number from being read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 10000));
    const QString display = ":" + QString::fromLatin1(server.readLine()).trimmed();
    auto windows = kiv::eaglehost::makeX11WindowSystem(display);
    ASSERT_TRUE(windows);

    QProcess eagle;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The display is set for the child alone; the layer in this process gets it as an argument.
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", dir.path());
    eagle.setProcessEnvironment(env);
    eagle.start(kivtest::binDir() + "/fake_eagle", {dir.file("Pump.sch")});
    ASSERT_TRUE(eagle.waitForStarted(5000));
    const int64_t pid = eagle.processId();

    int64_t found = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The window appears some time after the start and its title may come later still, so
            // the list is fetched anew at each poll.
            for (const auto& w : windows->windowsOf(pid))
                if (w.title.contains("Control Panel - EAGLE"))
                    found = w.id;
            return found != 0;
        },
        15000));
    // Windows of other processes must not be returned for a process id that has none.
    EXPECT_TRUE(windows->windowsOf(pid + 100000).empty());
    EXPECT_TRUE(windows->setTopmost(found, -1));
    EXPECT_TRUE(windows->lower(found));
    EXPECT_TRUE(windows->close(found));
    EXPECT_TRUE(eagle.waitForFinished(10000));
    // Exit code 0 shows that the program ended by itself on the close request.
    EXPECT_EQ(eagle.exitCode(), 0);
    EXPECT_FALSE(kiv::eaglehost::processAlive(pid));
    // The layer is released while its server still runs, so it does not lose the connection under
    // its feet.
    windows.reset();
    server.terminate();
    server.waitForFinished(5000);
}

} // namespace
