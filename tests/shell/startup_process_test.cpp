// The built program as a process: first start creates the settings file, instances started
// together take distinct slots, and a terminate signal ends each through its orderly exit.
#include "platform/ini/ini_file.h"
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

QString builtProgram()
{
    QString bin = kivtest::binDir();
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + "/../bin";
    return bin + "/KIV_Tevarin";
}

class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(builtProgram()));
        program = dir.file("KIV_Tevarin");
        ASSERT_TRUE(QFile::copy(builtProgram(), program));
        QFile::setPermissions(program, QFile::permissions(builtProgram()));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.file("config"));
    }
    void TearDown() override
    {
        for (auto& p : procs)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
    }
    QProcess* start()
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProgram(program);
        p->start();
        procs.push_back(std::move(p));
        return procs.back().get();
    }
    QString takenSlots() const
    {
        auto r = kiv::ini::readKey(dir.file("KIV_Tevarin.ini"), "Flasher", "ApiExeActive");
        return r.value_or("<absent>");
    }
    bool waitFor(const std::function<bool()>& cond, int ms = 8000)
    {
        QDeadlineTimer t(ms);
        while (!t.hasExpired()) {
            if (cond())
                return true;
            QThread::msleep(20);
        }
        return cond();
    }
    void terminate(QProcess* p)
    {
        ::kill(pid_t(p->processId()), SIGTERM);
        ASSERT_TRUE(p->waitForFinished(8000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    kivtest::ScratchDir dir;
    QTemporaryDir runtime;
    QString program;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> procs;
};

TEST_F(ProgramProcessTest, FirstStartCreatesTheSettingsFileAndASecondInstanceGetsItsOwnSlot)
{
    QProcess* first = start();
    ASSERT_TRUE(waitFor([&] { return takenSlots() == "0"; })) << takenSlots().toStdString();
    for (const char* k : {"CanInterface", "PeakBaudRate", "BootloaderID", "TraceActive"})
        EXPECT_TRUE(kiv::ini::readKey(dir.file("KIV_Tevarin.ini"), "Flasher", k).has_value()) << k;
    EXPECT_TRUE(kiv::ini::readKey(dir.file("KIV_Tevarin.ini"), "LngPtnr", "LngId").has_value());

    QProcess* second = start();
    ASSERT_TRUE(waitFor([&] { return takenSlots() == "0,1"; })) << takenSlots().toStdString();
    terminate(first);
    EXPECT_EQ(takenSlots(), "1");
    terminate(second);
    EXPECT_EQ(takenSlots(), "");
}

TEST_F(ProgramProcessTest, SevenInstancesStartedTogetherShareTheLastSlotAndFreeAll)
{
    {
        QFile f(dir.file("KIV_Tevarin.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[LngPtnr]\r\nLngId=2\r\n");
    }
    std::vector<QProcess*> ps;
    for (int i = 0; i < 7; ++i)
        ps.push_back(start());
    ASSERT_TRUE(waitFor([&] { return takenSlots() == "0,1,2,3,4,5"; }, 15000)) << takenSlots().toStdString();
    // let every instance finish its load before ending them
    QThread::msleep(500);
    for (QProcess* p : ps)
        terminate(p);
    EXPECT_EQ(takenSlots(), "");
}

} // namespace
