// The CAN database editor's grids on a database of 5,000 blocks and 5,000 data points: opening
// the editor, scrolling the block grid from top to bottom, and one committed cell edit. Prints
// each figure beside its target.
#include "windows/editors/candb/frm_db_edit.h"
#include "graph/editors/grid/grid_model.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "windows/main/wiring.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Fills a temporary database through plain SQL, opens the real editor window on it and times
// opening, scrolling and one edit. The editor takes its folder and versions from globals, so main
// sets these and wires the ports before it shows the window. kRows is the number of blocks and of
// data points, and also the row count the editor must report. A missed target is only marked in
// the output; a failed fill, missing rows or a refused edit give exit code 1.
constexpr int kRows = 5000;

// False means the database file could not be created. Missing rows come to light in main, which
// compares the editor's row count with kRows.
bool fill(const QString& path)
{
    QString error;
    if (!kiv::db::createCatalogueDatabase(path, kiv::db::DbKind::CanDp, 11, error)) {
        std::printf("  database not made: %s\n", qPrintable(error));
        return false;
    }
    {
        // The connection has its own name, which keeps it apart from the default one. The inner
        // block destroys db and both queries before removeDatabase, since Qt warns about a
        // connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_fill"));
        db.setDatabaseName(path);
        db.open();
        // One transaction for all 10,000 inserts; without it SQLite would commit each row by
        // itself and the filling would take far longer.
        db.transaction();
        QSqlQuery b(db), d(db);
        b.prepare("INSERT INTO CAN_BLOCK (name, can_id, can_id_extended, send_Period_ms_max, send_Period_ms_min, "
                  "data_length, send, can_id_mask, can_bus, can_bus_gw, hide, mux_start, mux_length, mux_val) "
                  "VALUES (?, ?, '1', '100', '0', '8', '1', '0', 'CAN_BUS_0', 'NONE', 0, '0', '0', '0')");
        d.prepare("INSERT INTO CAN_DP (variable_Name, CAN_Block_Name, bit_start, bit_length, datatype, eeprom_init_id, "
                  "unit, factor, offset, output_format, enum, decimal_point, default_value, dataformat, hide) "
                  "VALUES (?, ?, 0, 8, 'UNSIGNED', '', 'V', 1, 0, 'DEC', '', 0, 0, 0, 0)");
        for (int i = 0; i < kRows; ++i) {
            const QString name = QStringLiteral("Block_%1").arg(i);
            b.bindValue(0, name);
            // Runs from 0x1000 to 0x2387, above the 11-bit limit of 0x7FF, which is why the blocks
            // are inserted as extended.
            b.bindValue(1, QStringLiteral("0x%1").arg(0x1000 + i, 0, 16));
            b.exec();
            d.bindValue(0, QStringLiteral("dp_%1").arg(i));
            d.bindValue(1, name);
            d.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
    return true;
}

// The limit itself counts as missed: 50.0 ms against 50 is marked OVER.
void report(const char* what, double ms, double limitMs)
{
    std::printf("%-44s %9.1f ms   (target < %.0f ms)%s\n", what, ms, limitMs, ms < limitMs ? "" : "   OVER");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform when constructed. A value set from
    // outside is kept, so the bench can also run on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiv::wiring::wirePorts();
    kiv::wiring::wireCanDbEditor();
    kivtest::profiles::language(2);
    QTemporaryDir dir;
    if (!fill(dir.filePath(QStringLiteral("CAN_DP.mdb"))))
        return 1;
    // The folder that holds the CAN_DP.mdb written by fill.
    gProjectFolder = dir.path();
    gCANDP_DB_Version = QStringLiteral("11");
    gMcuFamilyIndex = 4;
    gProjectLibVersion = 40;
    kiv::candb::setCheckingPauseMs(0);
    std::printf("CAN database editor, %d blocks and %d data points\n", kRows, kRows);

    QElapsedTimer t;
    t.start();
    kiv::candb::showDbEditWindow();
    frmDB_Edit* w = kiv::candb::dbEditWindow();
    // Handles the events that showing the window has queued, so that they count towards the
    // opening time.
    QApplication::processEvents();
    report("open (load, bind three grids, show)", t.nsecsElapsed() / 1e6, 1000);
    if (!w || w->Adodc1->storedRowCount() != kRows) {
        std::printf("  the editor did not show the rows\n");
        return 1;
    }

    QScrollBar* bar = w->DataGrid1->verticalScrollBar();
    t.restart();
    int steps = 0;
    // The lower bound of 1 keeps the loop moving when pageStep is 0. With a range of 0 to 100 and
    // a page of 30 it paints at 0, 30, 60 and 90, so steps is 4.
    for (int v = bar->minimum(); v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
        bar->setValue(v);
        // repaint paints at once; with update, Qt could merge several pages into one paint and the
        // figure would be too low.
        w->DataGrid1->viewport()->repaint();
        ++steps;
    }
    const double total = t.nsecsElapsed() / 1e6;
    report("scroll the block grid, per page painted", total / std::max(1, steps), 16);
    std::printf("  %d pages top to bottom in %.0f ms\n", steps, total);

    t.restart();
    // Rows count from 0, so kRows - 1 is the last one.
    const bool ok = w->Adodc1->setData(w->Adodc1->index(kRows - 1, 2), QStringLiteral("0x1FFF"));
    report("one committed edit (last row)", t.nsecsElapsed() / 1e6, 50);
    if (!ok)
        std::printf("  the edit was refused\n");
    // Unloaded while the application and the temporary folder with the open database still exist.
    kiv::candb::unloadDbEditWindow();
    QApplication::processEvents();
    return ok ? 0 : 1;
}
