// The backup snapshot of a 100 MB factory store by VACUUM INTO beside a plain copy, the
// rotation of ten generations, and one save without a backup. Prints each figure beside
// its target.
#include "factorydb/saves/backup_file_ops.h"
#include "factorydb/saves/factory_backup.h"
#include "factorydb/saves/werksdaten_save.h"
#include "factorydb/store/scoped_connection.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "tests/common/sql_script.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include "kiv_test_paths.h"

namespace st = kiv::factorydb::store;
namespace sv = kiv::factorydb::saves;

namespace {

// Works from nanoseconds, so figures below a millisecond keep their fraction.
double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    QTemporaryDir dir;
    const QString store = dir.filePath("KIV_Moduldaten.db");
    // An empty file is a valid new SQLite database; the connection below puts the schema into it.
    QFile(store).open(QIODevice::WriteOnly);
    {
        // The connection lives only in this block. It must be closed before the file is measured
        // and copied, so that the file is complete and not held open.
        st::ScopedConnection c(st::StoreSpec::fromSetting("sqlite:" + store));
        for (const QString& s : kivtest::sqlStatements(KIV_SOURCE_DIR "/factorydb/schema/factory_sqlite.sql"))
            c.exec(s);
        // Each filler row is a number padded with zeros to 4,000 digits, so 25,000 rows make about
        // 100 MB. The real tables stay almost empty; only the size matters here.
        c.exec("CREATE TABLE \"Filler\" (\"x\" TEXT)");
        // about 100 MB of rows
        c.exec("INSERT INTO \"Filler\" WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
               "SELECT printf('%.4000d', i) FROM n");
        c.exec("INSERT INTO \"Werksdaten\" (\"Teilenummer\", \"Bezeichnung\") VALUES ('A1', 'Modul A')");
    }
    std::printf("store: %.1f MB\n", QFile(store).size() / 1e6);

    QString err;
    QElapsedTimer t;
    t.start();
    // VACUUM INTO needs a target that is missing or empty, hence a file name used nowhere else.
    const bool snap = sv::realBackupFilePort().snapshot(store, dir.filePath("snap.db"), err);
    const double vacuum = ms(t);
    t.restart();
    // The copy comes second, when the snapshot has already read the store, so it may gain from the
    // system's file cache.
    QFile::copy(store, dir.filePath("copy.db"));
    const double copy = ms(t);
    std::printf("snapshot by VACUUM INTO: %8.1f ms%s   target <= 3000 ms\n", vacuum, snap ? "" : " (failed)");
    std::printf("plain file copy:         %8.1f ms   (for comparison)\n", copy);

    const QString backup = dir.filePath("Backup");
    QDir().mkpath(backup);
    double rotation = 1e9;
    // The snapshot step is replaced by one that only creates an empty target file. The time then
    // covers the handling of the generations, without the cost of the 100 MB store.
    sv::BackupFilePort ops;
    ops.snapshot = [](const QString&, const QString& target, QString&) { return QFile(target).open(QIODevice::WriteOnly); };
    sv::setBackupFilePort(ops);
    // Both places of %1 take the same digit, so the last name is
    // KIV_Moduldaten_9_PC_u_20250101_000009.db.
    for (int g = 0; g < 10; ++g)
        QFile(backup + QString("/KIV_Moduldaten_%1_PC_u_20250101_00000%1.db").arg(g)).open(QIODevice::WriteOnly);
    for (int run = 0; run < 5; ++run) {
        t.restart();
        Backup_Werksdatenbank(store);
        // The best of five runs is kept, which leaves out delays caused by other load on the
        // machine.
        rotation = std::min(rotation, ms(t));
    }
    // The real file operations come back before the saves below are timed.
    sv::resetBackupFilePort();
    std::printf("rotation of 10 generations: %6.2f ms   target <= 100 ms\n", rotation);

    // The backup folder is removed and the share path set to its parent before the saves are
    // timed.
    QDir(backup).removeRecursively();
    gWerksdatenbank_Path = "sqlite:" + store;
    gProductionShare_Path = dir.path();
    WERKSDATEN_STR rec;
    rec.Teilenummer = "A1";
    rec.Bezeichnung = "Modul A";
    double save = 1e9;
    for (int run = 0; run < 10; ++run) {
        // The text differs on every run, so each save has a real change to write to part A1 rather
        // than the same record again.
        rec.Bezeichnung = QString("Modul %1").arg(run);
        QString e, change;
        t.restart();
        DB_ADO_Save_Werksdaten(0, rec, e, change);
        save = std::min(save, ms(t));
    }
    // A figure over its target is only seen in the printout; the exit code is 0 either way.
    std::printf("one save without the backup: %6.2f ms   target <= 50 ms\n", save);
    return 0;
}
