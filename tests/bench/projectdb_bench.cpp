// Project databases: opening both files of a project with 300 port rows, reading the
// module description row and closing; a 5,000-row save in one transaction against one
// transaction per row.
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projectdb/dbaccess/recordset.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/project_db.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Adds rows to PORT_PIN_DEF, each in its own transaction scope. With oneTransaction an outer scope
// is opened first and the row scopes lie inside it. Returns false at the first step that fails,
// leaving the open scopes without a commit.
bool addPortRows(kiv::db::DbConnection& c, int rows, bool oneTransaction)
{
    kiv::db::Recordset rs;
    if (!rs.open(c, QStringLiteral("PORT_PIN_DEF")))
        return false;
    std::unique_ptr<kiv::db::TransactionScope> all;
    if (oneTransaction)
        all = std::make_unique<kiv::db::TransactionScope>(c);
    for (int i = 0; i < rows; ++i) {
        kiv::db::TransactionScope one(c);
        // The chain stops at the first failure, so a row is committed only after both values are
        // set and Update has succeeded. The bit runs from 0 to 7 and starts over: row 10 is PIN_10
        // with bit 2.
        if (!rs.AddNew() || !rs.setValue(QStringLiteral("Bezeichnung"), QStringLiteral("PIN_%1").arg(i)) ||
            !rs.setValue(QStringLiteral("bit"), QString::number(i % 8)) || !rs.Update() || !one.commit())
            return false;
    }
    // Without an outer scope every row is already committed; with one, success also depends on
    // this last commit.
    return !all || all->commit();
}

} // namespace

// Makes a project with 300 port rows, times 50 rounds of opening, reading and closing it, and then
// compares the two ways of saving. Times are only printed; the exit code is 1 when a checked step
// fails.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    kiv::shell::fillMcuFamilyNames();
    kivtest::profiles::language(2);
    // The file name must match the IO_DEF_BENCH.MDB created in the project folder, which is opened
    // by folder only.
    gProduct_List = {PRODUCT_STR{.File_Name = QStringLiteral("IO_DEF_BENCH.MDB"), .Product_Name = QStringLiteral("BENCH"), .ZNR_List = {}}};
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    QDir().mkpath(project);
    QString error;
    if (!kiv::db::createCatalogueDatabase(project + QStringLiteral("/CAN_DP.mdb"), kiv::db::DbKind::CanDp, 11, error) ||
        !kiv::db::createCatalogueDatabase(project + QStringLiteral("/IO_DEF_BENCH.MDB"), kiv::db::DbKind::IoDef, 33, error)) {
        std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
        return 1;
    }
    {
        // The block ends this connection before the timed rounds begin, so they do not run beside
        // a second open one.
        kiv::db::DbConnection c;
        if (!c.open(project + QStringLiteral("/IO_DEF_BENCH.MDB")) || !addPortRows(c, 300, true)) {
            std::fprintf(stderr, "fixture rows failed\n");
            return 1;
        }
    }

    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        // The results are checked only after closing and after the time is taken. The databases
        // are therefore closed even when opening or reading failed, and the checks stay out of the
        // figure.
        const int16_t s = DB_ADO_Open_CANDP_IODEF(project);
        const int16_t r = DB_ADO_Read_MCU_HW_def();
        DB_ADO_Close_CANDP_IODEF();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (s != 0 || r != 0) {
            std::fprintf(stderr, "open/read failed: %d %d\n", s, r);
            return 1;
        }
    }
    // Sorting puts the median at index 25 of the 50 values, the upper of the two middle ones, and
    // the worst at the end.
    std::sort(ms.begin(), ms.end());
    std::printf("open both + read MCU_HW_DEF + close, v33, 300 port rows: median %.2f ms, worst %.2f ms (target < 20 ms)\n",
                ms[ms.size() / 2], ms.back());

    // Each way of saving gets its own new file, so neither starts with rows left by the other.
    const QString one = dir.filePath(QStringLiteral("one.MDB")), each = dir.filePath(QStringLiteral("each.MDB"));
    kiv::db::createCatalogueDatabase(one, kiv::db::DbKind::IoDef, 33, error);
    kiv::db::createCatalogueDatabase(each, kiv::db::DbKind::IoDef, 33, error);
    double oneMs = 0, eachMs = 0;
    const int rows = 5000;
    {
        kiv::db::DbConnection c;
        c.open(one);
        QElapsedTimer t;
        t.start();
        // Opening the file is not timed, but opening the recordset and the final commit are, since
        // both happen inside addPortRows.
        if (!addPortRows(c, rows, true))
            return 1;
        oneMs = double(t.nsecsElapsed()) / 1e6;
    }
    // Each row's own commit waits for the disk; 500 rows are timed and scaled to 5,000.
    const int eachRows = 500;
    {
        kiv::db::DbConnection c;
        c.open(each);
        QElapsedTimer t;
        t.start();
        if (!addPortRows(c, eachRows, false))
            return 1;
        // The time is a double before it is multiplied, so nothing is cut off: 1,000 ms for 500
        // rows becomes 10,000 ms for 5,000.
        eachMs = double(t.nsecsElapsed()) / 1e6 * rows / eachRows;
    }
    // The factor is the scaled time divided by the single-transaction time; a time of 0 prints a
    // factor of 0 instead of dividing by it.
    std::printf("save %d rows: one transaction %.1f ms, one transaction per row %.1f ms (timed on %d rows; %.0fx)\n", rows,
                oneMs, eachMs, eachRows, oneMs > 0 ? eachMs / oneMs : 0.0);
    return 0;
}
