// The test-system store on SQLite and PostgreSQL (when tools/with_test_postgres.sh runs it):
// a 50-line label with nested references including its connection, and reading 2,000
// operators. Prints each figure beside its target.
#include "factorydb/operators/label_def.h"
#include "factorydb/operators/operators.h"
#include "factorydb/store/scoped_connection.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_stores.h"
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

// Creates the tables from the schema script and then fills them. Gives false when the store does
// not open, when a schema statement fails or when the final commit fails. The setting alone
// selects the database; the inserts are the same for both.
bool fill(const QString& setting, const QString& script)
{
    st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
    if (!c.isOpen())
        return false;
    for (const QString& s : kivtest::sqlStatements(script))
        if (!c.exec(s).ok)
            return false;
    // All inserts share one transaction. Without it each of the more than 2,000 statements would
    // commit on its own, which is slow on a file database.
    st::Transaction t(c);
    // Table and column names go through the connection's ident(), so one statement text serves
    // both databases.
    auto id = [&](const char* n) { return c.ident(QLatin1String(n)); };
    // The values are bound to the placeholders, not written into the text: i = 7 gives UserID 7
    // and VorName V7.
    for (int i = 0; i < 2000; ++i)
        c.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)")
                   .arg(id("UserList"), id("UserID"), id("VorName"), id("NachName"), id("BerModus"), id("UserPW")),
               {QString::number(i), "V" + QString::number(i), "N", "21111111", "pw"});
    // The name stored under 12 is the one that measure() later sets to 4711.
    c.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (12, 'KIV_TNR'), (0.1, '0'), (0.2, '0.00')")
               .arg(id("L_Var_Kenner_Def"), id("L_Var_Kenner"), id("L_Var_Beschreibung")));
    for (int i = 0; i < 50; ++i)
        c.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (1, 1, ?, ?, ?)")
                   .arg(id("L_Definition"), id("L_Typ"), id("DruckerTyp"), id("L_Reihenfolge"), id("L_Commands"),
                        id("L_Var_Kenner")),
               {i, "^FO" + QString::number(i), i % 2 ? "-1" : "12.1"});
    // This is the row for the value -1 that the odd lines carry. Its text has one reference inside
    // another, KN12.1*8 within the outer KN(...), and a second one, KN12/6, beside it.
    c.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (1, -1, 0, '', 'x (KN(KN12.1*8).2) y (KN12/6)')")
               .arg(id("L_Typ_Kenner_REF"), id("L_Typ"), id("L_Var_Kenner"), id("Index"), id("TNRn"), id("L_Var_Text")));
    return t.commit();
}

// Returns the shortest run, which leaves out warm-up and disturbance by other processes. The start
// value of 1e9 ms merely has to be larger than any real time; with no runs it would be returned as
// it is.
template <class F>
double bestMs(F f, int runs = 7)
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

// Fills the store and then times connecting, the label and the operator list. A store that cannot
// be filled is reported and its figures are left out, while the program goes on.
void measure(const char* name, const QString& setting, const QString& script)
{
    std::printf("%s\n", name);
    if (!fill(setting, script)) {
        std::printf("  could not fill the store\n");
        return;
    }
    // The read functions below take no store argument, so the store is chosen through this global
    // before they are called.
    gProbatixdatenbank_Path = setting;
    // The connection ends with the lambda, so opening and closing are both in the time.
    const double connect = bestMs([&] { st::ScopedConnection c(st::StoreSpec::fromSetting(setting)); });
    std::printf("  connect alone:                 %7.2f ms (part of both figures below)\n", connect);
    QString err;
    DB_ADO_Probatix_Init_Label_Kenner();
    DB_ADO_Probatix_Set_Label_Kenner("KIV_TNR", "4711", err);
    std::vector<QString> lines;
    // Keeps the result of the last run and is printed with the time, so a quick but failed read
    // can be told from a good one.
    int16_t status = 0;
    const double label = bestMs([&] { status = DB_ADO_Probatix_Read_Label_Def(1, "0", lines, err, false); });
    std::printf("  50-line label with connection: %7.2f ms (target <= 20 ms) status %d\n", label, status);
    std::vector<USER_STR> users;
    const double ops = bestMs([&] { DB_ADO_Probatix_Read_Users(1, "", users); });
    std::printf("  2,000 operators:               %7.2f ms (target <= 50 ms) read %zu\n", ops, users.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setBatchPredicate([] { return true; });
    QTemporaryDir dir;
    const QString src = QStringLiteral(KIV_SOURCE_DIR "/factorydb/schema/");
    // Creates an empty file, which SQLite accepts as an empty database. The temporary QFile closes
    // it again at the end of the statement.
    QFile(dir.filePath("p.db")).open(QIODevice::WriteOnly);
    measure("SQLite (embedded)", "sqlite:" + dir.filePath("p.db"), src + "probatix_sqlite.sql");
    const kivtest::BenchPostgres pg(QStringLiteral("probatix"));
    // Without a PostgreSQL server the SQLite figures stand alone and the program still ends with
    // 0.
    if (!pg.available())
        return 0;
    // The first measurement left its label values in globals; they are reset so that the second
    // one starts from the same state.
    kiv::factorydb::operators::resetLabelGlobals();
    measure("PostgreSQL over ODBC", pg.setting(), src + "probatix_postgresql.sql");
    return 0;
}
