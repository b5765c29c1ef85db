/*
 * Tests whether a file can be locked exclusively at this moment; a SQLite file must pass a
 * database lock and then the file lock that other files get alone. Nothing stays locked
 * afterwards, so the answer holds only for the moment of the test.
 */
#include "projectdb/dbaccess/check_file_unlocked.h"

#include "projectdb/dbaccess/db_connection.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool Check_File_Unlocked(const QString& path)
{
    if (kiv::db::fileKind(path) == kiv::db::FileKind::Sqlite) {
        // Qt keeps connections by name, so each call needs its own.
        static std::atomic<int> n{0};
        const QString name = QStringLiteral("kiv_unlocked_%1").arg(++n);
        bool free = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            // Without waiting time, a held lock fails at once.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            if (db.open()) {
                QSqlQuery q(db);
                free = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                if (free)
                    q.exec(QStringLiteral("ROLLBACK"));
                q.finish();
                db.close();
            }
        }
        // The connection may be removed only after db and q have gone out of scope.
        QSqlDatabase::removeDatabase(name);
        if (!free)
            return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}
