// Run-log queries: the next serial number over 10^6 Baugruppen rows, the order summary of
// 10,000 orders and the earlier-article search over 50 candidates, on SQLite and (through
// tools/with_test_postgres.sh) PostgreSQL. Prints each figure beside its target.
#include "factorydb/log_queries.h"
#include "factorydb/store/scoped_connection.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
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

// The shortest of the runs is the figure, so the first one, with cold caches, does not weigh on
// it.
template <class F>
double bestMs(F f, int runs = 5)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Runs the schema script and then lets the database generate the rows itself with INSERT ...
// SELECT over a number series, which spares sending a million rows one by one. The flag pg chooses
// between the two SQL dialects and has to match the setting.
bool fill(const QString& setting, const QString& script, bool pg)
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
    if (!c.isOpen()) {
        std::printf("  store did not open: %s\n", qPrintable(c.error()));
        return false;
    }
    for (const QString& s : kivtest::sqlStatements(script))
        if (!c.exec(s).ok)
            return false;
    // Both forms give a column i that runs from 1 to the number put in for %1. PostgreSQL has a
    // function for this; SQLite counts up with a recursive query.
    const QString series = pg ? "generate_series(1, %1) AS n(i)"
                              : "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT i FROM n) s";
    // Each row is one second later than the one before: i = 60 gives 00:01:00 on 1 January 2026,
    // and the millionth row falls on 12 January at 13:46:40. The two databases need different date
    // arithmetic for the same result.
    const QString date = pg ? "TIMESTAMP '2026-01-01 00:00:00' + i * INTERVAL '1 second'" : "datetime('2026-01-01', '+' || i || ' seconds')";
    const QString cat = pg ? "'%1' || i" : "'%1' || i";
    // 10^6 runs of 100 part numbers, 1,000 modules per order
    if (!c.exec(QString("INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"IDNR\", \"Retest\", \"Stueck\", \"TestArt\", "
                        "\"Pruefdatum\", \"TraceID\") SELECT 'P' || (i %% 100), 'FA' || (i / 1000), i, 0, 1000, "
                        "'Manuell', %1, i FROM %2")
                    .replace("%%", "%")
                    .arg(date, series.arg(1000000)))
             .ok)
        return false;
    // 10,000 orders of one article, two runs each
    c.exec(QString("INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"IDNR\", \"Retest\", \"Stueck\", \"TestArt\", "
                   "\"Pruefdatum\") SELECT 'VA-SUM', 'VA' || (i / 2), 2000000 + i, 0, 2, 'Programmieren', %1 FROM %2")
               .arg(date, series.arg(20000)));
    // 50 candidate articles of part P13, each with runs of serial 777
    c.exec(QString("INSERT INTO \"SWDaten\" (\"TNR\", \"ANR\", \"WertName\", \"Wert\", \"Datum\", \"Aenderung\") "
                   "SELECT 'VA-C' || i, 'VA1', 'FA_Artikelnummer', 'P13', %1, 0 FROM %2")
               .arg(date, series.arg(50)));
    // Gives each article VA-C1 to VA-C50 a run with serial 777. Article and order VA1 match the
    // rows just written to SWDaten, so the search finds a run of that serial behind all 50
    // candidates.
    c.exec(QString("INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"IDNR\", \"Retest\", \"Stueck\", \"TestArt\", "
                   "\"Pruefdatum\") SELECT 'VA-C' || i, 'VA1', 777, 0, 1, 'Programmieren', %1 FROM %2")
               .arg(date, series.arg(50)));
    Q_UNUSED(cat);
    return true;
}

// Fills the store and times the three queries on it. The targets are printed beside the figures
// and not enforced: a missed one does not change the exit code.
void measure(const char* name, const QString& setting, const QString& script, bool pg, double serialTarget)
{
    std::printf("%s\n", name);
    if (!fill(setting, script, pg)) {
        std::printf("  could not fill the store\n");
        return;
    }
    // The queries take no store argument; this global tells them which log database to use, so it
    // is set before the first call.
    gLogdatenbank_Path = setting;
    WERKSDATEN_STR rec;
    VERKAUFSARTIKEL_STR va;
    QString err;
    int32_t v = 0;
    // The part numbers come from i % 100, so P13 has 10,000 of the million rows, with serials from
    // 13 to 999913. The query has to pick these out, and the serial it gives is printed as a
    // check.
    const double serial = bestMs([&] { DB_ADO_Read_Logdaten(1, rec, "P13", v, err); });
    std::printf("  next serial (10^6 rows): %8.2f ms   target < %.0f ms   (serial %d)\n", serial, serialTarget, rec.Seriennummer);
    const double summary = bestMs([&] { DB_ADO_Read_Logdaten_Produktion(11, va, "VA-SUM", err); });
    // The number of entries is taken from the commas in the history text.
    std::printf("  summary of 10,000 orders: %7.2f ms   target < 200 ms   (%lld entries)\n", summary,
                qlonglong(va.Prog_History.count(',')));
    // The search reads its serial from the record, so it is set before the call. 777 is the serial
    // that fill() gave to the candidate articles.
    va.Modul_Seriennummer = 777;
    const double other = bestMs([&] { DB_ADO_Read_Logdaten_Produktion(13, va, "P13", err); });
    std::printf("  other article, 50 candidates: %5.2f ms   target < 100 ms   (%s)\n", other, qPrintable(va.Other_VA));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    QTemporaryDir dir;
    const QString src = QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/");
    // An empty file is a valid empty SQLite database; the schema script then creates the tables in
    // it.
    QFile(dir.filePath("log.db")).open(QIODevice::WriteOnly);
    // Keeps the path for old log databases inside the temporary folder as well, away from any real
    // data.
    gLogdatenbankOldPath = dir.filePath("old");
    measure("SQLite (embedded)", "sqlite:" + dir.filePath("log.db"), src + "log_sqlite.sql", false, 100);
    const kivtest::BenchPostgres pg(QStringLiteral("idnr"));
    // PostgreSQL is optional here. Without a server this part is left out and the exit code stays
    // 0.
    if (pg.available())
        measure("PostgreSQL over ODBC", pg.setting(), src + "log_postgresql.sql", true, 200);
    return 0;
}
