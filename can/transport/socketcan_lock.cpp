// The interface lock: a POSIX record lock on the whole file, which the kernel drops with the
// process, so a program that ended leaves no owner behind. The locks are the process's: its
// own channels never exclude each other.
#include "can/transport/socketcan_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kiv::can {

std::string socketCanLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return runtime;
    return "/tmp/kiv-tevarin-" + std::to_string(::getuid());
}

bool SocketCanRateLock::takeAlone(const std::string& iface)
{
    release();
    const std::string folder = socketCanLockFolder();
    ::mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/kiv-socketcan-" + iface + ".lock";
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct flock alone {};
        alone.l_type = F_WRLCK;
        alone.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_SETLK, &alone) == 0)
            return true;
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_GETLK, &probe) != 0)
            return true;
        if (probe.l_type != F_UNLCK) {
            m_holderPid = probe.l_pid;
            m_holderName = processName(probe.l_pid);
            return false;
        }
        // the holder let go between the two calls
    }
    return true;
}

void SocketCanRateLock::holdShared()
{
    if (m_fd < 0)
        return;
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    while (::fcntl(m_fd, F_SETLKW, &shared) != 0 && errno == EINTR) {
    }
}

void SocketCanRateLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_holderPid = 0;
    m_holderName.clear();
}

std::string processName(pid_t pid)
{
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string first;
    if (cmdline && std::getline(cmdline, first, '\0') && !first.empty()) {
        const size_t slash = first.rfind('/');
        return slash == std::string::npos ? first : first.substr(slash + 1);
    }
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace kiv::can
