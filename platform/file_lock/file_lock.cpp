/*
 * Judges a file free only when it passes three tests in turn: a query for conflicting record
 * locks, a non-blocking flock, and a search of /proc for other processes that have it open. The
 * cheap lock tests come first, so the walk over all processes runs only when they find nothing. A
 * failure to open, inspect or lock the file counts as in use.
 */
#include "platform/file_lock/file_lock.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::platform {

QList<qint64> processesHoldingFile(const QString& path)
{
    QList<qint64> pids;
    struct stat target {};
    // A missing file gives an empty list, the same answer as a file nobody has open.
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return pids;
    const qint64 self = qint64(::getpid());
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QDir fds(QStringLiteral("/proc/") + entry + QStringLiteral("/fd"));
        // descriptors of processes we may not inspect are not listed
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st {};
            const QByteArray link = QFile::encodeName(fds.filePath(fd));
            // stat follows the descriptor link to the open file. Comparing device and inode finds
            // it under any path, including hard links.
            if (::stat(link.constData(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
                pids << pid;
                break;
            }
        }
    }
    return pids;
}

} // namespace kiv::platform

bool Check_File_Unlocked(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool free = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (free) {
        // a whole-file write lock, only tested: it conflicts with any lock of another holder
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        // Length 0 reaches to the end of the file, however far it grows.
        fl.l_len = 0;
        // OFD lock commands require a zero pid and fail otherwise.
        fl.l_pid = 0;
        // The query places no lock; the kernel sets F_UNLCK when the lock could have been granted.
        free = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
    }
    if (free) {
        free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (free)
            ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return free && kiv::platform::processesHoldingFile(path).isEmpty();
}
