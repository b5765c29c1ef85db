// Who owns a SocketCAN interface's rate: a lock file per interface in the user's runtime
// folder. Every channel of the program that holds the interface open holds it shared; a
// channel may set the rate only while no other process holds it. Programs that do not take
// the lock (candump, ip) are not affected.
#pragma once

#include <string>
#include <sys/types.h>

namespace kiv::can {

// The folder of the lock files: $XDG_RUNTIME_DIR, else /tmp/kiv-tevarin-<uid>.
std::string socketCanLockFolder();

class SocketCanRateLock {
public:
    SocketCanRateLock() = default;
    ~SocketCanRateLock() { release(); }
    SocketCanRateLock(const SocketCanRateLock&) = delete;
    SocketCanRateLock& operator=(const SocketCanRateLock&) = delete;

    // Takes the interface's lock alone, so that the rate may be set: true when no other
    // process holds it (or no lock file can be made here: nothing to keep then). When
    // false, holderPid and holderName name one process that holds it.
    bool takeAlone(const std::string& iface);
    // Holds the lock shared beside others (waits while another process sets the rate).
    void holdShared();
    void release();

    pid_t holderPid() const { return m_holderPid; }
    const std::string& holderName() const { return m_holderName; }

private:
    int m_fd = -1;
    pid_t m_holderPid = 0;
    std::string m_holderName;
};

// The program name of a process (the base of its first argument), "" when unknown.
std::string processName(pid_t pid);

} // namespace kiv::can
