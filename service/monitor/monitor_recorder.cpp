/*
 * Prepares and fills the log database files of the monitor recording. makeLogReference builds an
 * empty reference file with the log table, and copyReference puts a copy of it under a free name
 * such as newLogDbPath gives. checkRecordStart tests the user's settings and works out the cycle
 * in seconds, while addLogRows and eraseLogRows change the rows of an existing file. The file
 * builders hand an error text back to the caller; the two row functions show it themselves and
 * return 3.
 */
#include "service/monitor/monitor_recorder.h"

#include "moduletest/modtest_log_table.h"
#include "projectdb/dbaccess/db_connection.h"
#include "service/monitor/monitor_send_input.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cmath>

namespace kiv::monitor {

namespace P = kiv::prompt;

// The day stands before the month: 5 March 2024, 14:07:09 gives
// CAN_TRACE_Auswertung_20240503_140709.mdb, so sorting by name does not sort by date.
QString logDbFileName(const QDateTime& t)
{
    return QStringLiteral("CAN_TRACE_Auswertung_") + t.toString(QStringLiteral("yyyyddMM_HHmmss")) +
           QStringLiteral(".mdb");
}

QString newLogDbPath(const QString& folder, const QDateTime& t)
{
    const QDir dir(folder);
    const QString name = logDbFileName(t);
    QString path = dir.filePath(name);
    // Cuts off ".mdb" so that the counter goes before the extension: a second file in the same
    // second ends in _2.mdb, the next in _3.mdb. The path is only found free here, not reserved.
    const QString stem = name.left(name.size() - 4);
    for (int k = 2; QFileInfo::exists(path); ++k)
        path = dir.filePath(stem + QStringLiteral("_%1.mdb").arg(k));
    return path;
}

bool copyReference(const QString& reference, const QString& target, QString& errText)
{
    QFile in(reference);
    if (!in.open(QIODevice::ReadOnly)) {
        errText = in.errorString() + QStringLiteral(": ") + reference;
        return false;
    }
    const QFileInfo ti(target);
    // The copy is built in the target's own folder, so the final rename stays on one file system
    // and the target name never shows a half-written file.
    QTemporaryFile tmp(ti.absolutePath() + QStringLiteral("/.") + ti.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open()) {
        errText = tmp.errorString() + QStringLiteral(": ") + ti.absolutePath();
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk alone is no failure; only together with a file error does it end the
        // copy.
        if (chunk.isEmpty() && in.error() != QFile::NoError) {
            errText = in.errorString() + QStringLiteral(": ") + reference;
            return false;
        }
        if (tmp.write(chunk) != chunk.size()) {
            errText = tmp.errorString() + QStringLiteral(": ") + tmp.fileName();
            return false;
        }
    }
    // Writes are buffered, so a full disk may show up only here; the result has to be checked
    // before the file gets its final name.
    if (!tmp.flush()) {
        errText = tmp.errorString() + QStringLiteral(": ") + tmp.fileName();
        return false;
    }
    tmp.close();
    if (QFileInfo::exists(target)) {
        errText = QStringLiteral("the file exists already: ") + target;
        return false;
    }
    if (!QFile::rename(tmp.fileName(), target)) {
        errText = QStringLiteral("cannot rename ") + tmp.fileName() + QStringLiteral(" to ") + target;
        return false;
    }
    // Up to here each early return lets the destructor delete the temporary file. After the rename
    // its old name no longer belongs to this copy, so the removal is switched off.
    tmp.setAutoRemove(false);
    // Adds read and write for the owner and keeps the other permission bits, because rows are
    // written into the copy later.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
    return true;
}

bool makeLogReference(const QString& path, QString& errText)
{
    // An old reference is dropped first, so the table is created in a new file.
    QFile::remove(path);
    {
        const QString name = QStringLiteral("kiv_log_reference");
        {
            // The inner block ends the life of raw before removeDatabase is called; Qt requires
            // that no QSqlDatabase object of the connection is left by then.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            raw.setDatabaseName(path);
            // SQLite leaves a new file empty until something is written; setting user_version
            // makes it write the database header.
            if (!raw.open() || !QSqlQuery(raw).exec(QStringLiteral("PRAGMA user_version = 1"))) {
                errText = raw.lastError().text();
                raw.close();
            }
            raw.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    kiv::db::DbConnection db;
    if (!db.open(path)) {
        errText = db.lastError().text;
        return false;
    }
    return kiv::moduletest::createModtestLogTable(db, errText);
}

// The first failed check sets the message and returns with ok still false, so the user sees one
// problem at a time. Without an isUnlocked function the lock check is skipped.
RecordCheck checkRecordStart(const RecordStart& in, const std::function<bool(const QString&)>& isUnlocked)
{
    RecordCheck r;
    if (isUnlocked && !isUnlocked(in.reference)) {
        r.message = LNG_Get_Text(1545) + QStringLiteral("\r\n") + in.reference + QStringLiteral("\r\n\r\n") +
                    LNG_Get_Text(1546);
        return r;
    }
    const int64_t size = QFileInfo(in.reference).size();
    // A file of exactly the limit is still accepted. The size in the message is divided as an
    // integer, so 2900000 bytes are shown as 2MB.
    if (size > kLogReferenceLimit) {
        r.message = LNG_Get_Text(1547) + QString::number(size / 1000000) + QStringLiteral("MB");
        return r;
    }
    if (in.dpCount <= 0) {
        r.message = LNG_Get_Text(1548);
        return r;
    }
    if (in.folder.trimmed().isEmpty() || !QFileInfo(in.folder).isDir()) {
        r.message = LNG_Get_Text(1549) + QStringLiteral("\r\n") + in.folder;
        return r;
    }
    double cycle = 0;
    if (!readDecimal(in.cycleText, cycle)) {
        r.message = QStringLiteral("Keine numerische Angabe bei 'Werte speichern alle': ") + in.cycleText;
        return r;
    }
    if (cycle < 0 || cycle > 10000) {
        r.message = QStringLiteral("Angabe bei 'Werte speichern alle' außerhalb des gültigen Bereichs: ") +
                    in.cycleText + QStringLiteral("\r\nDer Wert muss zwischen 0 und 10000 liegen!");
        return r;
    }
    r.ok = true;
    // Rounding comes before the change to seconds, and in the default rounding mode a half goes to
    // the even number: 2.5 minutes become 2 * 60 = 120 seconds. The upper limit of 10000 minutes
    // gives 600000, which fits easily.
    r.cycleSeconds = int32_t(std::nearbyint(cycle)) * (in.minutes ? 60 : 1);
    return r;
}

// The file must exist already; a missing one is reported instead of being passed to the writer.
int16_t addLogRows(const QString& path, const std::vector<Modultest_Log_Row>& rows, int32_t count)
{
    QString err;
    if (!QFileInfo(path).isFile())
        err = QStringLiteral("the log database is missing: ") + path;
    else if (kiv::moduletest::writeModtestLogFile(path, rows, count, err) == 0)
        return 0;
    P::msgBox(err, P::OkOnly | P::Critical, QStringLiteral("Modultest_DB_Add_Log"));
    return 3;
}

int16_t eraseLogRows(const QString& path)
{
    QString err;
    kiv::db::DbConnection db;
    if (!QFileInfo(path).isFile()) {
        err = QStringLiteral("the log database is missing: ") + path;
    } else if (!db.open(path) || db.readOnly()) {
        err = db.lastError().text.isEmpty() ? QStringLiteral("cannot write ") + path : db.lastError().text;
    } else if (!db.tableExists(QStringLiteral("tbl_Log_Import"))) {
        // Checked before the transaction, so a file without the log table gets a clear message
        // instead of an SQL error.
        err = QStringLiteral("no table tbl_Log_Import in ") + path;
    } else if (db.beginTransaction() && db.exec(QStringLiteral("DELETE FROM tbl_Log_Import")) && db.commit()) {
        return 0;
    } else {
        // The error is read before the rollback, so that a later error cannot take its place. The
        // rollback keeps the old rows when the delete or the commit failed.
        err = db.lastError().text;
        db.rollback();
    }
    P::msgBox(err, P::OkOnly | P::Critical, QStringLiteral("Modultest_DB_Erase_Log"));
    return 3;
}

} // namespace kiv::monitor
