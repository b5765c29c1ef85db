// The lock that gives a SocketCAN interface's rate to the program's process that holds it
// open: another process is refused the rate, named; the lock goes with the process.
#include "can/transport/socketcan_lock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace kiv::can;

namespace {

class RateLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved = old ? old : "";
        hadOld = old != nullptr;
        ASSERT_TRUE(dir.isValid());
        ::setenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        if (hadOld)
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    // A child process that holds the interface shared until its pipe is closed; its pid.
    pid_t holder(const std::string& iface, int& release)
    {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            SocketCanRateLock lock;
            const bool alone = lock.takeAlone(iface);
            lock.holdShared();
            const char c = alone ? '1' : '0';
            (void)!::write(ready[1], &c, 1);
            char x;
            (void)!::read(hold[0], &x, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        release = hold[1];
        return c == '1' ? pid : -1;
    }
    QTemporaryDir dir;
    std::string saved;
    bool hadOld = false;
};

} // namespace

TEST_F(RateLock, AnotherProcessHoldingTheInterfaceKeepsItsRateAndIsNamed)
{
    EXPECT_EQ(socketCanLockFolder(), dir.path().toStdString());
    int release = -1;
    const pid_t pid = holder("can0", release);
    ASSERT_GT(pid, 0) << "the first holder did not get the interface alone";
    SocketCanRateLock second;
    EXPECT_FALSE(second.takeAlone("can0"));
    EXPECT_EQ(second.holderPid(), pid);
    // the holder is a copy of this test program
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string base = std::string(self).substr(std::string(self).rfind('/') + 1);
    EXPECT_EQ(second.holderName(), base);
    // beside the holder it may hold the interface too, at the rate that runs
    second.holdShared();
    // another interface is free
    SocketCanRateLock other;
    EXPECT_TRUE(other.takeAlone("can1"));
    // the lock goes with the process that held it
    ::close(release);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    second.release();
    SocketCanRateLock third;
    EXPECT_TRUE(third.takeAlone("can0"));
    EXPECT_EQ(third.holderPid(), 0);
}

TEST_F(RateLock, TheProcessesOwnChannelsDoNotExcludeEachOther)
{
    SocketCanRateLock first, second;
    ASSERT_TRUE(first.takeAlone("can0"));
    first.holdShared();
    EXPECT_TRUE(second.takeAlone("can0"));
}

TEST_F(RateLock, WithoutARuntimeFolderTheLockFolderIsTheUsersOwnInTmp)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(socketCanLockFolder(), "/tmp/kiv-tevarin-" + std::to_string(::getuid()));
}
