// Record locks (fcntl): released by the kernel when a process ends, so a crash leaves none.
// They belong to the process, so a probe never counts this process's own lock and never has
// to drop it. The start lock is an flock on another file.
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

namespace {

bool takeShared(int fd)
{
    struct flock rd {};
    rd.l_type = F_RDLCK;
    rd.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLKW, &rd) == 0;
}

// True when another process holds a lock on the file of fd.
bool heldByOther(int fd)
{
    struct flock wr {};
    wr.l_type = F_WRLCK;
    wr.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &wr) == 0 && wr.l_type != F_UNLCK;
}

} // namespace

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
    if (!takeShared(fd)) {
        ::close(fd);
        return false;
    }
    m.fd = fd;
    m.name = name;
    if (otherRunning)
        *otherRunning = heldByOther(fd);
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
    Mutex& m = mutex();
    if (m.fd >= 0 && safeName(m.name) == safeName(name))
        return heldByOther(m.fd);
    // Closing a descriptor drops this process's record locks on that file: only a file this
    // process holds no lock on is opened and closed here.
    const int fd = openLockFile(name, ".mutex");
    if (fd < 0)
        return false;
    const bool other = heldByOther(fd);
    ::close(fd);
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
