// A folder made read-only for the whole process.
#include "tests/common/read_only_folder.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace kivtest {

// Root is not held back by mode bits, so it needs the mount; for other users taking the write bit
// is enough.
ReadOnlyFolder::ReadOnlyFolder(const QString& path) : m_path(QFileInfo(path).absoluteFilePath())
{
    const QByteArray p = QFile::encodeName(m_path);
    if (::geteuid() != 0) {
        m_chmodded = QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (!m_chmodded)
            m_error = QStringLiteral("cannot take the write right of ") + m_path;
        return;
    }
    // Binding the folder onto itself makes it a mount point, which can then have flags of its own.
    if (::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = QStringLiteral("bind mount of %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
    // Linux ignores MS_RDONLY in the first bind call, hence this second one. m_mounted is already
    // set, so the bind is undone even when this fails.
    if (::mount(nullptr, p.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        m_error = QStringLiteral("read-only remount of %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // MNT_DETACH takes the mount away even while files in it are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (m_chmodded)
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace kivtest
