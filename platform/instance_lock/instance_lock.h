// Named mutex and previous-instance test through lock files in the user's runtime folder,
// named after the program: "<name>.mutex" is held shared by every running instance,
// "<name>.start" exclusively by the one instance that is choosing its slot.
#pragma once

#include <QString>

namespace kiv::instance {

// The folder of the lock files (the user's runtime folder unless set for tests).
QString lockFolder();
void setLockFolder(const QString& folder);

// Marks this process as a running instance of the program name (the named mutex). Every
// running instance holds the mark, so it stays while any instance runs. otherRunning tells
// whether another instance held it already. Idempotent; false when the lock file cannot be made.
bool createMutex(const QString& name, bool* otherRunning = nullptr);
// Ends the mark; nothing when none is held.
void closeMutex();
bool mutexOpen();

// True when a process other than this one holds the mutex of name. Call it while the
// start lock is held so the answer stays true until the lock is released.
bool otherInstanceRunning(const QString& name);

// Exclusive cross-process lock held while this object lives. Waits up to timeoutMs.
class StartLock {
public:
    StartLock(const QString& name, int timeoutMs = 10000);
    ~StartLock();
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;
    bool locked() const { return m_fd >= 0; }
    QString error() const { return m_error; }
private:
    int m_fd = -1;
    QString m_error;
};

} // namespace kiv::instance
