// flock-based locks: released by the kernel when a process ends, so a crash leaves none.
#include "platform/instance_lock/instance_lock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kiv::instance {
namespace {

QString& folderOverride()
{
    static QString f;
    return f;
}

struct Mutex {
    int fd = -1;
    QString name;
};

Mutex& mutex()
{
    static Mutex m;
    return m;
}

QString safeName(const QString& name)
{
    QString n = name;
    for (QChar& c : n)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    return n.isEmpty() ? QStringLiteral("program") : n;
}

int openLockFile(const QString& name, const char* ext)
{
    const QString folder = lockFolder();
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + safeName(name) + QLatin1String(ext));
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

QString lockFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    QString f = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (f.isEmpty())
        f = QDir::tempPath();
    return f;
}

void setLockFolder(const QString& folder) { folderOverride() = folder; }

bool createMutex(const QString& name, bool* otherRunning)
{
    Mutex& m = mutex();
    if (m.fd >= 0) {
        if (otherRunning)
            *otherRunning = otherInstanceRunning(name);
        return true;
    }
    const int fd = openLockFile(name, ".mutex");
    if (fd < 0)
        return false;
    if (otherRunning) {
        *otherRunning = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (!*otherRunning)
            ::flock(fd, LOCK_UN);
    }
    if (::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return false;
    }
    m.fd = fd;
    m.name = name;
    return true;
}

void closeMutex()
{
    Mutex& m = mutex();
    if (m.fd < 0)
        return;
    ::close(m.fd);
    m.fd = -1;
    m.name.clear();
}

bool mutexOpen() { return mutex().fd >= 0; }

bool otherInstanceRunning(const QString& name)
{
    // An exclusive lock is refused while any other open file holds a shared one.
    const int fd = openLockFile(name, ".mutex");
    if (fd < 0)
        return false;
    bool other = false;
    Mutex& m = mutex();
    const bool own = m.fd >= 0 && m.name == name;
    if (own)
        ::close(m.fd), m.fd = -1; // our own shared lock must not count
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        other = (errno == EWOULDBLOCK);
    ::close(fd);
    if (own)
        createMutex(name);
    return other;
}

StartLock::StartLock(const QString& name, int timeoutMs)
{
    const int fd = openLockFile(name, ".start");
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    QDeadlineTimer deadline(timeoutMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || deadline.hasExpired()) {
            m_error = errno == EWOULDBLOCK ? QStringLiteral("start lock busy") : QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return;
        }
        QThread::msleep(5);
    }
    m_fd = fd;
}

StartLock::~StartLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace kiv::instance
