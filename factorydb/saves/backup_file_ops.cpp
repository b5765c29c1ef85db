/*
 * Supplies the file operations of the backups as a set of functions held in one replaceable slot.
 * The snapshot picks its way by file kind: SQLite stores are copied through the database engine,
 * others as plain files. Failures come back as false, with a reason text from snapshot and remove.
 */
#include "factorydb/saves/backup_file_ops.h"

#include "platform/state/port.h"

#include "platform/file_lock/file_lock.h"
#include "projectdb/dbaccess/db_connection.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kiv::factorydb::saves {
namespace {

bool sqliteSnapshot(const QString& store, const QString& target, QString& error)
{
    static std::atomic<unsigned> n{0};
    // Qt keeps connections by name in a program-wide list; the counter gives each snapshot its
    // own, so parallel ones do not replace each other's connection.
    const QString name = QStringLiteral("kiv_snapshot_%1").arg(++n);
    bool ok = false;
    {
        // The inner block ends the life of db and q before removeDatabase, which must not run
        // while the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(store);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000;QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.prepare(QStringLiteral("VACUUM INTO ?"));
            if (ok) {
                q.addBindValue(target);
                ok = q.exec();
            }
            if (!ok)
                error = q.lastError().text();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

BackupFilePort realBackupFilePort()
{
    BackupFilePort ops;
    ops.list = [](const QString& folder) {
        // A folder that does not exist gives an empty list, just like an empty folder.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    };
    ops.snapshot = [](const QString& store, const QString& target, QString& error) {
        if (kiv::db::fileKind(store) == kiv::db::FileKind::Sqlite)
            return sqliteSnapshot(store, target, error);
        QFile src(store);
        if (!src.copy(target)) {
            error = src.errorString();
            return false;
        }
        return true;
    };
    ops.rename = [](const QString& from, const QString& to) {
        // The check is needed because a POSIX rename silently replaces an existing target.
        return !QFile::exists(to) && std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    ops.remove = [](const QString& path, QString& error) {
        if (std::remove(QFile::encodeName(path).constData()) == 0)
            return true;
        error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    ops.unlocked = [](const QString& path) { return Check_File_Unlocked(path); };
    return ops;
}

namespace {
using Slot = kiv::state::PortSlot<BackupFilePort, realBackupFilePort>;
} // namespace

void setBackupFilePort(BackupFilePort ops) { Slot::set(std::move(ops)); }

BackupFilePort& backupFilePort() { return Slot::get(); }

void resetBackupFilePort() { Slot::reset(); }

} // namespace kiv::factorydb::saves
