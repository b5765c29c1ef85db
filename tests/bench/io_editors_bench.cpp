// The I/O definition editor on a 5,000-row port grid (open, scroll, one committed edit), the
// names list texts for 5,000 data points and 1,000 pins, and the batch upgrade of 50 I/O
// definition databases: figures beside their targets.
#include "windows/editors/iodef/frm_io_edit.h"
#include "graph/editors/iodef/io_def_upgrade.h"
#include "graph/graph_globals.h"
#include "windows/editors/iolist/frm_liste_io.h"
#include "windows/editors/iolist/liste_io_texts.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/dialogs/twips.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace {

// Prints one figure in fixed columns. The target is only text beside it: nothing is compared, so a
// slow run does not change the exit code.
void line(const char* what, double ms, const char* target)
{
    std::printf("%-52s %10.1f ms   (target %s)\n", what, ms, target);
}

// Fills the shared tables for the names list. It appends without clearing and sets some counts to
// fixed numbers, so it is meant for one call on empty lists.
void fillTables()
{
    gMCU_HW_DEF.DB_Version = QStringLiteral("33");
    for (int b = 0; b < 500; ++b) {
        CAN_BLOCK_STR blk;
        blk.name = QStringLiteral("BLOCK_%1").arg(b);
        blk.send_num = b % 2;
        gCAN_Block.push_back(blk);
    }
    // The counts are 16-bit, so the table sizes here must stay at or below 32,767; 5,000 data
    // points fit.
    gCAN_Block_Count = int16_t(gCAN_Block.size());
    for (int i = 0; i < 5000; ++i) {
        CAN_DP_STR dp;
        dp.variable_Name = QStringLiteral("dp_signal_%1").arg(i);
        // Neighbouring data points belong to different blocks. BLOCK_0 gets dp_signal_0,
        // dp_signal_500 and so on up to dp_signal_4500, ten in all, spread over the whole table.
        dp.CAN_Block_Name = QStringLiteral("BLOCK_%1").arg(i % 500);
        gCAN_DP.push_back(dp);
    }
    gCAN_DP_Count = int16_t(gCAN_DP.size());
    for (int i = 0; i < 1000; ++i) {
        PORT_PIN_DEF_STR p;
        // Row 500 carries this name in place of DIO_PIN_500, which leaves 500 ordinary pins before
        // it and 499 behind it.
        p.name = i == 500 ? QStringLiteral("OS_PORT_INPUT_PIN_MAX") : QStringLiteral("DIO_PIN_%1").arg(i);
        p.visible = -1;
        p.comment = QStringLiteral("comment of pin %1").arg(i);
        gPORT_PIN_DEF.push_back(p);
        ANALOG_PIN_DEF_STR a;
        a.name = QStringLiteral("AIN_%1").arg(i);
        a.visible = -1;
        a.adc_max = 1023;
        gANALOG_PIN_DEF.push_back(a);
        PWM_PIN_DEF_STR w;
        w.name = QStringLiteral("PWM_%1").arg(i);
        gPWM_PIN_DEF.push_back(w);
    }
    gPORT_PIN_DEF_Count = gANALOG_PIN_DEF_Count = gPWM_PIN_DEF_Count = 1000;
    for (int i = 0; i < 1000; ++i) {
        gEEPROM_INDEX_Names.push_back(QStringLiteral("EE_%1").arg(i));
        gUSERVAR_INDEX_Names.push_back(QStringLiteral("UV_%1").arg(i));
    }
    gEEPROM_INDEX_Count = gUSERVAR_INDEX_Count = 1000;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication exists, as Qt chooses its platform there. It replaces
    // any setting from the environment, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kivtest::profiles::language(2);
    kiv::shell::fillMcuFamilyNames();
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });

    fillTables();
    // The text widths are measured through this widget. It is declared before measure, so it is
    // destroyed after it.
    QWidget font;
    const kiv::iolist::WidthMeasure measure = kiv::iolist::widgetWidthMeasure(&font);
    QElapsedTimer t;
    // The six texts are built under one timer and share one figure. They are kept in variables
    // because the check after the print fails the run if one of the tested texts came out empty,
    // which would make the time meaningless.
    t.start();
    const QString can = kiv::iolist::canDpListText();
    const auto dig = kiv::iolist::detailTextDigIO(measure);
    const auto alg = kiv::iolist::detailTextAlg(measure);
    const auto pwm = kiv::iolist::detailTextPWM(measure);
    const auto ee = kiv::iolist::indexListText(gEEPROM_INDEX_Names, gEEPROM_INDEX_Count);
    const auto uv = kiv::iolist::indexListText(gUSERVAR_INDEX_Names, gUSERVAR_INDEX_Count);
    line("names list: 5,000 data points, 3 x 1,000 pins", double(t.nsecsElapsed()) / 1e6, "< 200 ms");
    if (can.isEmpty() || dig.entry[1].text.isEmpty() || alg.entry[0].text.isEmpty() || pwm.entry[0].text.isEmpty()
        || ee.text.isEmpty() || uv.text.isEmpty())
        return 1;

    // 50 databases of version 20 with 100 pins each
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    QString error;
    if (!kiv::db::createCatalogueDatabase(folder + QStringLiteral("/IO_DEF_MUSTER.MDB"), kiv::db::DbKind::IoDef, 33, error))
        return 1;
    if (!kiv::db::createCatalogueDatabase(folder + QStringLiteral("/IO_DEF_B0.MDB"), kiv::db::DbKind::IoDef, 20, error))
        return 1;
    {
        // The inner block ends the life of the connection and query objects before removeDatabase
        // is called. Qt warns and leaves queries unusable when a connection is removed while
        // objects still refer to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(folder + QStringLiteral("/IO_DEF_B0.MDB"));
        db.open();
        // One transaction for all inserts. Without it SQLite would commit every row by itself,
        // which is far slower.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO PORT_PIN_DEF (Bezeichnung, port, bit, direction, visible, multiplex) VALUES (?, 'PORT_A', '1', 'PD_IN', -1, 0)"));
        for (int i = 0; i < 100; ++i) {
            q.bindValue(0, QStringLiteral("DI_%1").arg(i));
            q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    // Starts at 1 because B0 is the source and already there, giving B0 to B49. B0 was closed
    // above, so the copies contain its committed rows.
    for (int i = 1; i < 50; ++i)
        QFile::copy(folder + QStringLiteral("/IO_DEF_B0.MDB"), folder + QStringLiteral("/IO_DEF_B%1.MDB").arg(i));
    // Must exist before the loop, as QFile::copy does not create folders.
    QDir().mkpath(folder + QStringLiteral("/OLD"));
    t.restart();
    int done = 0;
    // The copy into OLD is part of the timed work for each database. A failed upgrade does not
    // stop the loop, so the figures and the number of successes are still printed before the run
    // ends with exit code 1.
    for (int i = 0; i < 50; ++i) {
        const QString path = folder + QStringLiteral("/IO_DEF_B%1.MDB").arg(i);
        QFile::copy(path, folder + QStringLiteral("/OLD/IO_DEF_B%1.MDB").arg(i));
        if (update_io_def_database(folder + QStringLiteral("/IO_DEF_MUSTER.MDB"), path, QStringLiteral("0")) == 0)
            ++done;
    }
    const double total = double(t.nsecsElapsed()) / 1e6;
    line("upgrade: 50 databases of 100 pins, total", total, "none set");
    line("upgrade: per database", total / 50, "none set");
    std::printf("upgraded %d of 50\n", done);
    if (done != 50)
        return 1;

    // the editor on a project with 5,000 port pins
    const QString project = folder + QStringLiteral("/proj");
    // A folder of its own keeps the editor's database apart from the 50 used for the upgrade.
    QDir().mkpath(project);
    const QString io = project + QStringLiteral("/IO_DEF_BENCH.MDB");
    if (!kiv::db::createCatalogueDatabase(io, kiv::db::DbKind::IoDef, 33, error))
        return 1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench2"));
        db.setDatabaseName(io);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO PORT_PIN_DEF (Bezeichnung, port, bit, direction, pullup, visible, multiplex) "
                                 "VALUES (?, 'PORT_A', '1', 'PD_IN', 'DONT_CARE', -1, 0)"));
        // Only the name differs from row to row; the other values are fixed in the prepared
        // statement. This set-up is finished before the timer is restarted, so it is in no figure.
        for (int i = 0; i < 5000; ++i) {
            q.bindValue(0, QStringLiteral("DI_%1").arg(i));
            q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench2"));
    // The editor is opened without arguments, so the product entry, its index and the project
    // folder have to be set first. File name and folder together give the path of the database
    // made above.
    gProduct_List = {PRODUCT_STR{.File_Name = QStringLiteral("IO_DEF_BENCH.MDB"), .Product_Name = QStringLiteral("BENCH"), .ZNR_List = {}}};
    gProduct_Count = 1;
    gProduct_Index = 0;
    gProjectFolder = project;
    // Set again after the upgrade runs, to the version the database was created with.
    gMCU_HW_DEF.DB_Version = QStringLiteral("33");
    t.restart();
    frmIO_Edit* w = frmIO_Edit_Show();
    // Handles the events waiting after the window was shown, so layout and painting that were put
    // off count towards the opening time.
    QApplication::processEvents();
    line("editor: open with a 5,000-row port grid", double(t.nsecsElapsed()) / 1e6, "none set");
    QTableView* v = w->grid(0);
    t.restart();
    // Visits 101 positions from top to bottom: a maximum of 4,970 gives 0, 49, 99 and so on up to
    // 4,970. repaint draws at once, where update would let Qt merge the requests and the loop
    // would time little drawing.
    for (int step = 0; step <= 100; ++step) {
        v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum() * step / 100);
        v->viewport()->repaint();
    }
    line("editor: scroll through it in 100 steps", double(t.nsecsElapsed()) / 1e6, "none set");
    QAbstractItemModel* m = v->model();
    // The last of the 5,000 rows, counted from 0, so the grid's model must offer the complete
    // table for this index to be valid.
    const QModelIndex cell = m->index(4999, 5);
    t.restart();
    // PU_UP equals none of the values inserted above, so the edit is a real change. The result is
    // kept because the editor is unloaded before it is returned as the exit code.
    const bool written = m->setData(cell, QStringLiteral("PU_UP"));
    line("editor: one committed edit", double(t.nsecsElapsed()) / 1e6, "none set");
    // The grid and model pointers come from the editor and are not used after this. Unloading here
    // also comes before the QApplication is destroyed at the end of main.
    frmIO_Edit_Unload();
    return written ? 0 : 1;
}
