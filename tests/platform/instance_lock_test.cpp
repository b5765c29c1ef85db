// Named mutex and start lock across open files and processes.
#include "platform/instance_lock/instance_lock.h"
#include "tests/common/test_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kiv::instance;

// Tests the named mutex and the start lock with real lock files and a second process. The fixture
// points the lock folder to a scratch folder, so programs running on the machine do not matter,
// and closes the mutex before that folder goes away. The helper program holds a mutex of its own
// and reports over its output when it is ready; the tests wait for that before they ask.
class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { setLockFolder(dir.path()); }
    void TearDown() override
    {
        closeMutex();
        setLockFolder({});
    }
    kivtest::ScratchDir dir;
};

TEST_F(InstanceLockTest, OwnMutexIsNoOtherInstance)
{
    EXPECT_FALSE(otherInstanceRunning("prog"));
    // Starts with the opposite of the expected answer, so a call that does not set it is noticed.
    bool existed = true;
    ASSERT_TRUE(createMutex("prog", &existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(createMutex("prog")); // idempotent
    EXPECT_TRUE(mutexOpen());
    EXPECT_FALSE(otherInstanceRunning("prog"));
    EXPECT_TRUE(mutexOpen());        // still held after the test
    closeMutex();
    EXPECT_FALSE(mutexOpen());
    // Closing a mutex that is not open must do no harm; TearDown relies on this too.
    closeMutex();
}

TEST_F(InstanceLockTest, AnotherProcessIsSeenWhileItRuns)
{
    QProcess other;
    other.start(QCoreApplication::applicationDirPath() + "/../bin/kiv-settings-standin",
                {"slot", dir.file("app"), dir.path()});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(other.waitForReadyRead(5000)); // it holds its mutex once it reports its slot
    bool existed = false;
    // Creating succeeds although the other process holds the same name: both hold it, and existed
    // tells that someone was there first.
    ASSERT_TRUE(createMutex("kiv-settings-standin", &existed));
    EXPECT_TRUE(existed);
    EXPECT_TRUE(otherInstanceRunning("kiv-settings-standin"));
    EXPECT_FALSE(otherInstanceRunning("another-program"));
    // The end of its input lets the helper finish. Afterwards only this process's own mutex is
    // left, which does not count as another instance.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(5000));
    EXPECT_FALSE(otherInstanceRunning("kiv-settings-standin"));
}

TEST_F(InstanceLockTest, ProbesAtTheSameTimeAlwaysSeeTheOther)
{
    // Two processes hold the mutex and ask at once: no answer may miss the other, so a probe
    // must never give up this process's own mark while it asks.
    QProcess other;
    other.start(QCoreApplication::applicationDirPath() + "/../bin/kiv-settings-standin",
                {"probe", dir.path(), "prog", "20000"});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(other.waitForReadyRead(5000));
    ASSERT_EQ(other.readLine().trimmed(), "held");
    ASSERT_TRUE(createMutex("prog"));
    // Sent only after this process holds its mutex, so from the first probe on each side has
    // another one to see.
    other.write("go\n");
    int missed = 0;
    for (int i = 0; i < 20000; ++i)
        missed += otherInstanceRunning("prog") ? 0 : 1;
    EXPECT_EQ(missed, 0);
    ASSERT_TRUE(other.waitForFinished(20000));
    EXPECT_EQ(other.readAll().trimmed(), "missed 0");
}

TEST_F(InstanceLockTest, StartLockExcludesAndTimesOut)
{
    {
        StartLock first("prog");
        ASSERT_TRUE(first.locked());
        QElapsedTimer t;
        t.start();
        StartLock second("prog", 150);
        EXPECT_FALSE(second.locked());
        EXPECT_FALSE(second.error().isEmpty());
        // The second lock waits out its 150 ms even within the same process; 10 ms are left for
        // timer rounding.
        EXPECT_GE(t.elapsed(), 140);
        StartLock otherName("other", 150);
        EXPECT_TRUE(otherName.locked());
    }
    // The locks above were released at the end of their block, so the name is free again.
    StartLock again("prog", 150);
    EXPECT_TRUE(again.locked());
    // The folder's parent will be a regular file, so the folder cannot be created and the lock
    // must report failure.
    setLockFolder(dir.file("file-not-folder/x"));
    QFile blocker(dir.file("file-not-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    StartLock broken("prog", 100);
    EXPECT_FALSE(broken.locked());
}
