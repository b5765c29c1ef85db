// The file work of the I/O definition database upgrade, replaceable by tests so that any
// step can fail.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kiv::iodef {

struct IoDefFilePort {
    std::function<bool(const QString& path)> fileExists;
    std::function<bool(const QString& path)> folderExists;
    // Deletes a file; true when it is gone afterwards.
    std::function<bool(const QString& path)> deleteFile;
    // Moves a file to a name that must not exist.
    std::function<bool(const QString& from, const QString& to)> moveFile;
    // Moves a file onto a name, replacing what is there in one step.
    std::function<bool(const QString& from, const QString& to)> replaceFile;
    // Copies a file, overwriting the target.
    std::function<bool(const QString& from, const QString& to)> copyFile;
    std::function<bool(const QString& path)> createFolder;
    // Names of the files of a folder matching "IO_DEF_*.MDB" (case ignored), sorted by name.
    std::function<QStringList(const QString& folder)> listIoDefFiles;
};

// The real file work.
IoDefFilePort realIoDefFilePort();
// Members left empty keep the real work.
void setIoDefFilePort(IoDefFilePort ops);
IoDefFilePort& ioDefFilePort();
void resetIoDefFilePort();

} // namespace kiv::iodef
