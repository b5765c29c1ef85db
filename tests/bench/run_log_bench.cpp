// One test run on a central log of 10^6 Baugruppen rows, runs per second from one station,
// and a programming run with its mirror rows; on SQLite and, when tools/with_test_postgres.sh
// runs it, on PostgreSQL. Prints each figure beside its target.
#include "factorydb/logdb/run_log_writers.h"
#include "factorydb/store/scoped_connection.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/common/bench_postgres.h"
#include "tests/common/sql_script.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include "kiv_test_paths.h"

namespace st = kiv::factorydb::store;

namespace {

// Runs the statements of a script file in order and then extra, if given, as one single statement.
// An empty script, a store that does not open or the first failing statement gives false.
bool runScript(const QString& setting, const QString& file, QString extra = {})
{
    QStringList sql = kivtest::sqlStatements(file);
    if (sql.isEmpty())
        return false;
    // Appended last because the fill inserts into a table that the script has to create first.
    if (!extra.trimmed().isEmpty())
        sql << extra.trimmed();
    st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
    if (!c.isOpen()) {
        std::printf("  store did not open: %s\n", qPrintable(c.error()));
        return false;
    }
    for (const QString& s : sql)
        if (!c.exec(s).ok) {
            std::printf("  statement failed: %s\n", qPrintable(s.left(60)));
            return false;
        }
    return true;
}

// Only the serial number varies, so the runs differ in nothing else.
WERKSDATEN_STR testRecord(int serial)
{
    WERKSDATEN_STR r;
    r.Teilenummer = "4711";
    r.Bezeichnung = "Ventil";
    r.Fertigungsauftrag = "FA1";
    r.Seriennummer = serial;
    r.Trace_Codes = 2;
    r.Trace_Code_List = {1, 2};
    return r;
}

// A failed set-up prints no figures for this database and returns; main still goes on to the next
// one.
void measure(const char* name, const QString& log, const QString& mirror, const QString& logScript,
             const QString& mirrorScript, const QString& fill, double runTarget)
{
    std::printf("%s\n", name);
    QElapsedTimer t;
    t.start();
    // Only the log gets the fill. The mirror script is skipped when the log fails, and the time
    // printed below covers both scripts.
    if (!runScript(log, logScript, fill) || !runScript(mirror, mirrorScript))
        return;
    std::printf("  (10^6 rows made in %.1f s)\n", t.elapsed() / 1000.0);
    // The save functions take no store argument, so these globals decide which database the runs
    // below write to.
    gLogdatenbank_Path = log;
    gSqlServerKiv = mirror;
    gStartupDone = false;
    QString err;
    double best = 1e9;
    // The best of five leaves out one-off costs such as those of a first call. The serials start
    // at 2000000, above the fill's IDNR values of 1 to 1000000.
    for (int i = 0; i < 5; ++i) {
        WERKSDATEN_STR r = testRecord(2000000 + i);
        t.start();
        DB_ADO_Save_Logdaten(0, r, "4711", err);
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    std::printf("  one test run:            %8.2f ms   target < %.0f ms\n", best, runTarget);
    t.start();
    int runs = 0;
    // Runs for at least two seconds with serials of its own from 3000000. The last run may
    // overshoot, and the rate uses the time actually elapsed: 50 runs in 2010 ms give 24.9 per
    // second.
    while (t.elapsed() < 2000) {
        WERKSDATEN_STR r = testRecord(3000000 + runs);
        DB_ADO_Save_Logdaten(0, r, "4711", err);
        ++runs;
    }
    std::printf("  runs per second:         %8.1f      target >= 20\n", runs * 1000.0 / t.elapsed());
    gStartupDone = true;
    VERKAUFSARTIKEL_STR p;
    p.VA_Artikelnummer = "VA-1";
    p.Teilenummer = "4711";
    p.Bootloader_ID = "1FFFFFF0";
    p.Modul_Seriennummer = 2000000;
    p.KIV_Codes = 1;
    // The code sits at index 1 behind a blank entry, and KIV_Codes counts just that one.
    p.KIV_Code_List = {KIV_CODE_STR{}, KIV_CODE_STR{"123456-0001", "123456", 1, 0}};
    p.Auftrag.ANR = "VA1";
    t.start();
    const int16_t res = DB_ADO_Save_Logdaten_Produktion(0, p, "VA-1", err);
    std::printf("  programming run + mirror: %7.2f ms   (result %d)\n", t.nsecsElapsed() / 1e6, res);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    gErrorHandlersOn = true;
    QTemporaryDir dir;
    const QString src = QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/");
    // Creates both files empty; SQLite takes a zero-length file as an empty database.
    QFile(dir.filePath("log.db")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("mirror.db")).open(QIODevice::WriteOnly);
    // The recursion stops at x = 1000000, giving exactly 10^6 rows with distinct IDNR values. The
    // x % 500 spreads them over 500 part numbers, 2000 rows each.
    measure("SQLite (embedded)", "sqlite:" + dir.filePath("log.db"), "sqlite:" + dir.filePath("mirror.db"),
            src + "log_sqlite.sql", src + "mirror_sqlite.sql",
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
            "INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"TestArt\", \"IDNR\", \"Retest\") "
            "SELECT 'T' || (x % 500), 'FA' || (x % 9000), 'Manuell', x, 0 FROM n",
            50);
    const kivtest::BenchPostgres pg(QStringLiteral("idnr"), {QString(), QStringLiteral("_m")});
    // Without a PostgreSQL to test on, the bench still ends with 0 and has the SQLite figures
    // only.
    if (!pg.available())
        return 0;
    // generate_series makes the same rows as the SQLite fill, so the two sets of figures compare;
    // the target for one run is 100 ms here instead of 50.
    measure("PostgreSQL over ODBC", pg.setting(), pg.setting(QStringLiteral("_m")), src + "log_postgresql.sql",
            src + "mirror_postgresql.sql",
            "INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"TestArt\", \"IDNR\", \"Retest\") "
            "SELECT 'T' || (x % 500), 'FA' || (x % 9000), 'Manuell', x, 0 FROM generate_series(1, 1000000) x",
            100);
    return 0;
}
