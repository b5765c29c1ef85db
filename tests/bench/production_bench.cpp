// The production event store per call (one process, then four writing one file), the log
// pane per line and a mode switch with 5,000 articles. Prints each figure beside its target;
// exits 1 when one is short of it, 3 when a run could not be made (the writers included).
#include "factorydb/store/scoped_connection.h"
#include "factorydb/store/station_info.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "windows/production/frm_produktion.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/common/bench_figures.h"
#include "tests/common/sql_script.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include "kiv_test_paths.h"

namespace st = kiv::factorydb::store;

namespace {

// Runs the script's statements and then the extra ones in a single transaction on an SQLite file,
// which is created if it does not exist. Returns false when the script yields no statement, when
// opening or committing fails, or when a statement fails.
bool runScript(const QString& file, const QString& script, const QStringList& extra = {})
{
    QStringList all = kivtest::sqlStatements(script);
    if (all.isEmpty())
        return false;
    all << extra;
    bool ok = true;
    {
        // The connection and its queries live only in this block. Qt wants them gone before
        // removeDatabase is called on the name, and the name is used again by the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-setup");
        db.setDatabaseName(file);
        ok = db.open() && db.transaction();
        for (const QString& s : all) {
            // After the first failure the loop only runs out: no further statement is executed.
            if (!ok || s.trimmed().isEmpty())
                continue;
            QSqlQuery q(db);
            if (!q.exec(s)) {
                std::printf("  statement failed: %s\n", qPrintable(s.trimmed().left(60)));
                ok = false;
            }
        }
        // Commits only when everything succeeded. Otherwise the file is closed with the
        // transaction still open, and SQLite drops its rows.
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-setup");
    return ok;
}

// n events from this process; the number of failed calls.
int writeEvents(const QString& share, const QString& pc, int n)
{
    // The share and the station are set here because this runs both in the parent and in each
    // writer process, and every process has its own globals. The count of stored events later
    // finds the rows by this station name.
    gProductionShare_Path = share;
    st::setStation(st::StationInfo{pc, "bench", ""});
    int failed = 0;
    for (int i = 0; i < n; ++i) {
        PRODUCTION_LOG_STR r;
        Production_Log_Fill(r, 0, 3, 21, QString());
        r.log_title = QStringLiteral("Ereignis %1").arg(i);
        int16_t w = -1, s = -1;
        // A result other than 0 counts as a failed call and the loop goes on, so the return value
        // lies between 0 and n.
        if (Production_Log_DB_Status(r, w, s).toInt() != 0)
            ++failed;
    }
    return failed;
}

} // namespace

// Runs in two roles. Started with --writer it writes events, reports and ends; otherwise it makes
// the stores, takes each measurement in turn and starts itself four times as writers. A missed
// target is remembered and the run goes on, but a run that cannot be made returns at once.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    const QStringList args = app.arguments();
    // The five arguments are the program, --writer, the share folder, the station name and the
    // number of events, in the order the parent passes them below.
    if (args.size() == 5 && args[1] == "--writer") {
        // the writer's report: a run that printed none was not made
        const int n = args[4].toInt();
        // The parent reads this line back with sscanf, so both formats must change together.
        // writeEvents runs as an argument, so the line appears only after the last event. Failed
        // calls travel in the text, not in the exit code.
        std::printf("writer %s: %d calls, %d failed\n", qPrintable(args[3]), n, writeEvents(args[2], args[3], n));
        return 0;
    }

    QTemporaryDir dir;
    const QString share = dir.path();
    // The name ends in .mdb, but runScript makes the file as an SQLite database.
    const QString events = share + "/Production_Events.mdb";
    if (!runScript(events, QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/production_events_sqlite.sql"))) {
        std::printf("production bench: no run: event store not made\n");
        return kivtest::kBenchNoRun;
    }
    std::printf("production bench (load %s)\n", qPrintable(kivtest::loadAverage()));
    // Collects misses from all measurements and decides the exit code at the end.
    bool short_ = false;
    {
        // Uses the station PC-BENCH-0, which the later count leaves out, so these 200 rows do not
        // disturb it.
        const int n = 200;
        QElapsedTimer t;
        t.start();
        const int failed = writeEvents(share, "PC-BENCH-0", n);
        const double ms = double(t.nsecsElapsed()) / 1e6 / n;
        std::printf("  Production_Log_DB_Status, one process: %.2f ms per call (target < 50 ms), %d failed (target: none)\n", ms,
                    failed);
        short_ = short_ || ms >= 50 || failed > 0;
    }
    {
        const int n = 100;
        QElapsedTimer t;
        t.start();
        // All four are started before any is waited for, so that they work on the file at the same
        // time. The pointers are needed because a QProcess can be neither copied nor moved.
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int p = 0; p < 4; ++p) {
            auto proc = std::make_unique<QProcess>();
            kivtest::startSelf(*proc, "production_bench",
                               {"--writer", share, QStringLiteral("PC-BENCH-%1").arg(p + 1), QString::number(n)});
            procs.push_back(std::move(proc));
        }
        int notMade = 0, failedCalls = 0;
        QString why, failures;
        for (auto& p : procs) {
            // The writers are waited for in turn, each for up to 300 s. Output of a later writer
            // stays in its process object until its turn comes.
            const bool ended = p->waitForFinished(300000);
            const QByteArray out = p->readAllStandardOutput();
            const QByteArray err = p->readAllStandardError();
            int calls = 0, failed = 0;
            // Looks for the report anywhere in the output, so text printed before it does no harm.
            const int at = int(out.indexOf("writer "));
            char pc[64] = {};
            // The order of the tests matters: at must be known not to be negative before sscanf
            // reads from that position. The width 63 leaves room for the closing zero in pc, and
            // all three fields must be read for the run to count.
            if (!ended || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 || at < 0 ||
                std::sscanf(out.constData() + at, "writer %63s %d calls, %d failed", pc, &calls, &failed) != 3) {
                ++notMade;
                // Each failed writer replaces the text, so the message names the last reason only.
                why = ended ? QString::fromLocal8Bit(out + err).trimmed() : QStringLiteral("did not end within 300 s");
                continue;
            }
            failedCalls += failed;
            if (failed > 0)
                failures += QString::fromLocal8Bit(err).trimmed().section(QLatin1Char('\n'), -1) + QLatin1Char(' ');
        }
        // Elapsed time from the first start to the last end, shared among all 400 calls: 8,000 ms
        // gives 20 ms per call. Starting the processes is included.
        const double ms = double(t.nsecsElapsed()) / 1e6 / (4 * n);
        // the events the writers left in the file: each call of each writer one row
        int rows = -1;
        {
            // If the file cannot be opened or the query fails, rows stays at -1, which can never
            // equal the expected count and so counts as a miss.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-count");
            db.setDatabaseName(events);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM \"pc_logs\" WHERE \"pc_network_name\" IN "
                                          "('PC-BENCH-1', 'PC-BENCH-2', 'PC-BENCH-3', 'PC-BENCH-4')")) &&
                    q.next())
                    rows = q.value(0).toInt();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase("bench-count");
        // Checked before the figures are printed, since a time shared among 400 calls means
        // nothing when a writer did not do its part.
        if (notMade > 0) {
            std::printf("production bench: no run: four processes on one file: %d of 4 writers made no run: %s\n",
                        notMade, qPrintable(why.left(300)));
            return kivtest::kBenchNoRun;
        }
        std::printf("  Production_Log_DB_Status, four processes on one file: %.2f ms per call (target < 50 ms), "
                    "%d of %d calls failed (target: none), %d of %d events in the file\n",
                    ms, failedCalls, 4 * n, rows, 4 * n);
        if (failedCalls > 0)
            std::printf("    the last failure of each writer that failed: %s\n", qPrintable(failures.trimmed()));
        // A failed call must leave no row and a successful one exactly one: with 3 failures, 397
        // rows are expected.
        short_ = short_ || ms >= 50 || failedCalls > 0 || rows != 4 * n - failedCalls;
    }
    {
        frmProduktion w;
        QElapsedTimer t;
        t.start();
        const int n = 10000;
        // The colour changes with every line and the flag with every third, so neighbouring lines
        // differ in format.
        for (int i = 0; i < n; ++i)
            w.produktion_richtext(QStringLiteral("Modul %1 gefunden\r\n").arg(i), i % 2 ? 255 : 0, i % 3 == 0, 9, false);
        const double ms = double(t.nsecsElapsed()) / 1e6 / n;
        std::printf("  log pane: %.3f ms per line over %d lines (target < 1 ms)\n", ms, n);
        short_ = short_ || ms >= 1;
    }
    {
        const QString factory = share + "/KIV_Moduldaten.db";
        QStringList rows;
        // Article VA500000 + i refers to part 100000 + i, so every article finds its part in the
        // other table.
        for (int i = 0; i < 5000; ++i) {
            rows << QStringLiteral("INSERT INTO \"Werksdaten\" (\"Teilenummer\", \"Bezeichnung\") VALUES ('%1', 'P%1')")
                        .arg(100000 + i);
            rows << QStringLiteral("INSERT INTO \"Verkaufsartikel\" (\"VA_Artikelnummer\", \"Artikelbezeichnung\", "
                                   "\"Teilenummer\") VALUES ('VA%1', 'A%1', '%2')")
                        .arg(500000 + i)
                        .arg(100000 + i);
        }
        // The 10,000 inserts go in as extra statements and share the one transaction with the
        // schema; a commit for each row would take far longer.
        if (!runScript(factory, QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/factory_sqlite.sql"), rows)) {
            std::printf("production bench: no run: factory store not made\n");
            return kivtest::kBenchNoRun;
        }
        // Both paths are set before the window is made and loaded, so that it starts on the stores
        // made here.
        gWerksdatenbank_Path = "sqlite:" + factory;
        gProductionShare_Path = share;
        auto* w = new frmProduktion;
        w->Form_Load();
        QElapsedTimer t;
        t.start();
        // Loading the form is not timed. Each switch gets its own figure, first to index 1 (FA),
        // then to index 0 (VA).
        w->opProgMode_Click(1);
        const double fa = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        w->opProgMode_Click(0);
        const double va = double(t.nsecsElapsed()) / 1e6;
        std::printf("  mode switch with 5,000 articles: FA %.0f ms, VA %.0f ms (target < 1000 ms)\n", fa, va);
        short_ = short_ || fa >= 1000 || va >= 1000;
        // Set before the delete, so that it already holds while the window is being destroyed.
        gProductionLogOff = 1;
        delete w;
    }
    return short_ ? kivtest::kBenchShortOfLimit : kivtest::kBenchWithinLimits;
}
