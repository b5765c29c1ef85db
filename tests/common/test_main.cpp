// Entry point of every test program: a QApplication on the offscreen platform, then GoogleTest.
#include "windows/main/wiring.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include "kiv_test_paths.h"

namespace {
// A settings file of the user's own (the program's place for it when the program folder
// holds none) goes into a folder of each test, never into the user's home or another test's.
class FreshUserSettings : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        setenv("XDG_CONFIG_HOME", m_dir->path().toLocal8Bit().constData(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
} // namespace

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
    // the prompt requests, the shows of unbuilt windows and the procedures' errors, which the
    // program does not keep either
    kivtest::installPromptRecorder();
    kivtest::installWindowShowRecorder();
    kivtest::installProcedureErrorRecorder();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshUserSettings);
    return RUN_ALL_TESTS();
}
