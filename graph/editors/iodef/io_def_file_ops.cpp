/*
 * Supplies the file operations of the upgrade as a set of replaceable functions and keeps the
 * current set in a slot. The real operations show no message themselves, which leaves the wording
 * of a failure to the caller.
 */
#include "graph/editors/iodef/io_def_file_ops.h"

#include "platform/state/port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace kiv::iodef {

IoDefFilePort realIoDefFilePort()
{
    IoDefFilePort o;
    o.fileExists = [](const QString& p) { return QFileInfo(p).isFile(); };
    o.folderExists = [](const QString& p) { return QFileInfo(p).isDir(); };
    o.deleteFile = [](const QString& p) { return !QFileInfo::exists(p) || QFile::remove(p); };
    o.moveFile = [](const QString& from, const QString& to) { return !QFileInfo::exists(to) && QFile::rename(from, to); };
    o.replaceFile = [](const QString& from, const QString& to) {
        // QFile::rename refuses an existing target, so the C library's rename is used, with both
        // names in the file system's encoding.
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    o.copyFile = [](const QString& from, const QString& to) {
        // QFile::copy does not overwrite, so the old target goes first; when the copy then fails,
        // the old target is already gone.
        if (QFileInfo::exists(to) && !QFile::remove(to))
            return false;
        if (!QFile::copy(from, to))
            return false;
        // the copy must be writable even when the template is not
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
        return true;
    };
    o.createFolder = [](const QString& p) { return QDir().mkdir(p); };
    o.listIoDefFiles = [](const QString& folder) {
        QDir d(folder);
        d.setFilter(QDir::Files);
        d.setNameFilters({QStringLiteral("IO_DEF_*.MDB")});
        d.setSorting(QDir::Name | QDir::IgnoreCase);
        return d.entryList();
    };
    return o;
}

namespace {
using Slot = kiv::state::PortSlot<IoDefFilePort, realIoDefFilePort>;
} // namespace

void setIoDefFilePort(IoDefFilePort ops) { Slot::set(std::move(ops)); }

IoDefFilePort& ioDefFilePort() { return Slot::get(); }
void resetIoDefFilePort() { Slot::reset(); }

} // namespace kiv::iodef
