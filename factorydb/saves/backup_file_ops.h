// The file work of the store backups, replaceable by tests so that any step can fail.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kiv::factorydb::saves {

struct BackupFilePort {
    // Names of the regular files of a folder, in the order the file system gives them.
    std::function<QStringList(const QString& folder)> list;
    // A consistent copy of the store file at target (VACUUM INTO for SQLite files, a plain
    // copy otherwise); false with the reason in error.
    std::function<bool(const QString& store, const QString& target, QString& error)> snapshot;
    // Moves a file to a new name that must not exist; false when it did not move.
    std::function<bool(const QString& from, const QString& to)> rename;
    // Deletes a file; false with the reason in error.
    std::function<bool(const QString& path, QString& error)> remove;
    // Whether nobody holds the file (Check_File_Unlocked).
    std::function<bool(const QString& path)> unlocked;
};

// The real file work.
BackupFilePort realBackupFilePort();
// Members left empty keep the real work.
void setBackupFilePort(BackupFilePort ops);
BackupFilePort& backupFilePort();
void resetBackupFilePort();

} // namespace kiv::factorydb::saves
