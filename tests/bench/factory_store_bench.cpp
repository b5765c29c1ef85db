// Lists of 5,000 part numbers and articles, and one record read with its connect, on the
// embedded store, the SQLite ODBC driver and PostgreSQL (when tools/with_test_postgres.sh
// runs it). Prints each figure beside its target.
#include "factorydb/store/scoped_connection.h"
#include "factorydb/verkaufsartikel_read.h"
#include "factorydb/werksdaten_read.h"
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

// Creates the schema and adds the given number of rows to both tables. It returns false if the
// store does not open, a schema statement fails or the commit fails, and the caller then skips
// that store. The schema is run statement by statement, so the store must start out empty.
bool fill(const QString& setting, const QString& script, int rows)
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
    if (!c.isOpen()) {
        std::printf("  store did not open: %s\n", qPrintable(c.error()));
        return false;
    }
    for (const QString& s : kivtest::sqlStatements(script))
        if (!c.exec(s).ok)
            return false;
    // All 10,000 inserts share one transaction. Without it each insert would be committed on its
    // own, which makes filling far slower.
    st::Transaction t(c);
    for (int i = 0; i < rows; ++i) {
        // The remainder is taken before the addition, so keys stay between 100000 and 999999. Row
        // 1 gives 107919, and row 114 wraps round: 902766 leaves 2766, so the key is 102766. The
        // rows therefore do not arrive in sorted order.
        const QString k = QString::number(100000 + i * 7919 % 900000);
        c.exec(QStringLiteral("INSERT INTO \"Werksdaten\" (\"Teilenummer\", \"Bezeichnung\", \"RelMatrix_Adapter\", "
                              "\"Trace_Codes\") VALUES (?, ?, ?, ?)"),
               {k + "-" + QString::number(i), "Modul " + k, "AD1", 2});
        c.exec(QStringLiteral("INSERT INTO \"Verkaufsartikel\" (\"VA_Artikelnummer\", \"Artikelbezeichnung\", "
                              "\"Teilenummer\", \"Programmcode_Name\", \"CANopen_Active\") VALUES (?, ?, ?, ?, ?)"),
               {"VA" + k + "-" + QString::number(i), "Artikel " + k, k, "p.s19", 0});
    }
    return t.commit();
}

// Runs f the given number of times and returns the shortest time in milliseconds. The minimum
// leaves out the slower first call and disturbances from other processes. With no runs it would
// return the starting value of 1e9.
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

// Fills one store, then times both lists and the single read against it. A store that cannot be
// filled is reported and passed over, so the other stores are still measured.
void measure(const char* name, const QString& setting, const QString& script, double listTarget, double readTarget)
{
    std::printf("%s\n", name);
    if (!fill(setting, script, 5000)) {
        std::printf("  could not fill the store\n");
        return;
    }
    // The read functions get no store as an argument; this global tells them which one to open, so
    // it has to be set before the first of them runs.
    gWerksdatenbank_Path = setting;
    WERKSDATEN_STR rec;
    VERKAUFSARTIKEL_STR va;
    QString err;
    const double list = bestMs([&] { DB_ADO_Read_Werksdaten(0, rec, "0", 0, err); });
    const double articles = bestMs([&] { DB_ADO_Produktion_Read_Verkaufsartikel(0, va, "0", err); });
    // Takes a part number from the middle of the list, which needs more than 2,500 entries; the
    // 5,000 rows filled above provide them. The key is a copy of its own, because the reads that
    // follow write into the same rec.
    const QString key = rec.Liste.empty() ? QString() : rec.Liste[2500].Teilenummer;
    // A single read is short and its time scatters more, so it gets 20 runs instead of 5.
    const double one = bestMs([&] { DB_ADO_Read_Werksdaten(1, rec, key, 1, err); }, 20);
    std::printf("  part-number list (%zu rows): %8.2f ms   target < %.0f ms\n", rec.Liste.size(), list, listTarget);
    std::printf("  article list (%zu rows):     %8.2f ms   target < %.0f ms\n", va.Liste.size(), articles, listTarget);
    std::printf("  record read with connect:    %8.2f ms   target < %.0f ms\n", one, readTarget);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    QTemporaryDir dir;
    const QString src = QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/");
    // Each SQLite route gets its own empty file, because the schema is created anew in every
    // measurement and would meet existing tables in a shared one.
    QFile(dir.filePath("a.db")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("b.db")).open(QIODevice::WriteOnly);
    // The last two numbers are the targets in milliseconds for a list and for one record. The
    // embedded store has to meet 100 and 20, the ODBC routes 300 and 50.
    measure("SQLite (embedded)", "sqlite:" + dir.filePath("a.db"), src + "factory_sqlite.sql", 100, 20);
    measure("SQLite over ODBC", "odbc:Driver=SQLite3;Database=" + dir.filePath("b.db") + ";Timeout=2000;",
            src + "factory_sqlite.sql", 300, 50);
    const kivtest::BenchPostgres pg(QStringLiteral("factory"));
    // Without a PostgreSQL server this part is left out silently and the run still ends with 0.
    if (pg.available())
        measure("PostgreSQL over ODBC", pg.setting(), src + "factory_postgresql.sql", 300, 50);
    return 0;
}
