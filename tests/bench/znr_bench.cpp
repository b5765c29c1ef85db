// The drawing-number look-ups against PostgreSQL (when tools/with_test_postgres.sh runs it):
// a search returning 500 drawing numbers and a part-number pass over 100 rows with one ERP
// connection per row; and the clean-up of 10,000 short texts. Prints each figure beside its target.
#include "factorydb/store/scoped_connection.h"
#include "factorydb/znr/znr_infor.h"
#include "factorydb/znr/znr_update.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_stores.h"
#include "tests/common/sql_script.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include "kiv_test_paths.h"

namespace st = kiv::factorydb::store;
namespace znr = kiv::factorydb::znr;

namespace {

// Opens a connection for this one list of statements and stops at the first that fails, printing
// its first 60 characters. An empty list succeeds if the store opens.
bool run(const QString& setting, const QStringList& sql)
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
    if (!c.isOpen()) {
        std::printf("  store did not open: %s\n", qPrintable(c.error()));
        return false;
    }
    for (const QString& s : sql)
        if (!c.exec(s).ok) {
            std::printf("  failed: %s\n", qPrintable(s.left(60)));
            return false;
        }
    return true;
}

// Shortest of the given number of runs in milliseconds; at least one run is needed for a
// meaningful result.
template <class F>
double bestMs(F f, int runs)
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

void cleanTexts()
{
    // The word list is fetched once outside the clock, so only the cleaning is measured.
    const QStringList words = znr::cleanWords();
    QStringList texts;
    for (int i = 0; i < 10000; ++i)
        texts << QStringLiteral("%1-Steuerung Typ %2 Kompl.-Best.").arg(i).arg(i % 17);
    const double ms = bestMs(
        [&] {
            // Each text is copied, so the list keeps its original texts and later runs do not get
            // ones that are already cleaned.
            for (QString t : texts)
                znr::Clean_Text(t, words);
        },
        5);
    std::printf("Clean_Text over 10,000 texts:          %8.1f ms (target < 50 ms)\n", ms);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    cleanTexts();
    const QString port = qEnvironmentVariable("KIV_TEST_PG_PORT");
    // Without a test server the look-ups are skipped, and that counts as success. The text
    // clean-up above needs no server and has already run.
    if (port.isEmpty()) {
        std::printf("drawing-number look-ups: not measured (no test server; run through tools/with_test_postgres.sh)\n");
        return 0;
    }
    const QString user = qEnvironmentVariable("KIV_TEST_PG_USER");
    const QString pw = qEnvironmentVariable("KIV_TEST_PG_PASSWORD");
    // The string leaves out the password: run() gets it appended, while the look-ups receive it
    // separately through gErpPassword.
    const auto conn = [&](const QString& db) {
        return QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;Uid=%3;").arg(port, db, user);
    };
    const QString src = QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/");
    // The process number in the name keeps benches running at the same time apart.
    const QString erpDb = "erp_znr_bench_" + QString::number(QCoreApplication::applicationPid());
    const QString erp = conn(erpDb) + "Pwd=" + pw + ";";
    // The schema comes first, because the inserts below name it.
    QStringList fill{"CREATE SCHEMA infor"};
    fill += kivtest::sqlStatements(src + "erp_postgresql.sql");
    // Makes drawing numbers 12.0001 to 12.0500, belonging to articles VA1 to VA500.
    fill << "INSERT INTO infor.relac (zchnummer, mnr, ktxt, bemerkung, auslaufteil) "
            "SELECT '12.' || lpad(g::text, 4, '0'), 'VA' || g, 'Steuerung ' || g, '', 0 FROM generate_series(1, 500) g";
    fill << "INSERT INTO infor.relab (utnr, mnr, ktxt, te, saext) "
            "SELECT 'VA' || g, 'T' || g, 'Steuerung kompl.', 1, 'M' FROM generate_series(1, 500) g";
    // Gives each article a second part beside its T part, so the part-number look-up meets two
    // rows per article.
    fill << "INSERT INTO infor.relab (utnr, mnr, ktxt, te, saext) "
            "SELECT 'VA' || g, 'S' || g, 'Schraube', 4, 'M' FROM generate_series(1, 500) g";
    // A database has to be created from a connection to another one, here erp. The new database is
    // filled only if that succeeded.
    if (!run(conn("erp") + "Pwd=" + pw + ";", {"CREATE DATABASE " + erpDb}) || !run(erp, fill))
        return 1;
    gErpStore = conn(erpDb);
    gErpPassword = pw;
    ZnrInforList rows;
    int16_t count = 0;
    // All 500 numbers begin with this text. The rows found here are the input of the pass below.
    const double search = bestMs([&] { DB_ADO_ZNR_Search(QStringLiteral("12."), QString(), rows, count); }, 5);
    std::printf("search returning %3d drawing numbers:   %8.1f ms (target < 1000 ms)\n", count, search);
    int found = 0;
    const double pass = bestMs(
        [&] {
            // The pass runs three times; without the reset the count would add up to three times
            // the rows.
            found = 0;
            // Stops early when the search returned fewer than 100 rows, so the index stays inside
            // the list.
            for (int i = 0; i < 100 && i < count; ++i) {
                QString err;
                if (DB_ADO_ZNR_Load_MNR(rows[size_t(i)], err) == 0)
                    ++found;
            }
        },
        3);
    std::printf("part-number pass, 100 rows (%3d found): %8.1f ms (target < 5000 ms, one connection per row)\n", found, pass);
    // Dropped from the erp database, as PostgreSQL does not drop the one it is connected to. FORCE
    // ends connections that are still open and would block the drop.
    run(conn("erp") + "Pwd=" + pw + ";", {"DROP DATABASE " + erpDb + " WITH (FORCE)"});
    return 0;
}
