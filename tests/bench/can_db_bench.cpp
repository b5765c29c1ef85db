// The CAN database with 500 blocks and 5,000 data points: load and save; the product list
// of 150 module types read with their drawing numbers.
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/can_baudrate.h"
#include "projectdb/can_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/module_types.h"
#include "projectdb/project_db.h"
#include "projectdb/project_recordsets.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Builds a CAN database in a temporary folder, times five rounds of loading and saving it, then
// times Read_Product_List over a folder of 150 module files. The DB_ADO calls get no data as
// arguments: they work on global lists such as gCAN_Block and gCAN_DP, so these must be filled
// before the first save. After that, each round saves what it has just loaded. The targets are
// printed and do not affect the exit code; failed loads and saves do.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kivtest::installProcedureErrorRecorder();
    // Answers each prompt with its default, so that no question waits for a user during the run.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    kiv::shell::fillMcuFamilyNames();
    kivtest::profiles::language(2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CAN_DP.mdb"));
    QString error;
    if (!kiv::db::createCatalogueDatabase(path, kiv::db::DbKind::CanDp, 11, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The tables in memory, written once through the savers.
    gCANDP_DB_Version = QStringLiteral("11");
    for (int b = 0; b < 500; ++b) {
        CAN_BLOCK_STR blk;
        blk.name = QStringLiteral("BLOCK_%1").arg(b);
        // Hexadecimal, from 0x100 for block 0 to 0x2f3 for block 499, which fits the 11 bits of a
        // standard identifier.
        blk.can_id = QStringLiteral("0x%1").arg(0x100 + b, 0, 16);
        blk.can_id_extended = blk.send = QStringLiteral("0");
        blk.send_Period_ms_max = QStringLiteral("100");
        blk.send_Period_ms_min = QStringLiteral("10");
        blk.data_length = QStringLiteral("8");
        blk.can_bus = QStringLiteral("CAN_BUS_0");
        blk.can_bus_gw = QStringLiteral("NONE");
        blk.can_id_mask = blk.mux_start = blk.mux_length = blk.mux_val = QStringLiteral("0");
        gCAN_Block.push_back(blk);
        for (int d = 0; d < 10; ++d) {
            CAN_DP_STR dp;
            dp.variable_Name = QStringLiteral("dp_%1_%2").arg(b).arg(d);
            dp.CAN_Block_Name = blk.name;
            // Ten points of 6 bits lie side by side: the last starts at bit 54 and ends at bit 59,
            // inside the 64 bits of an 8-byte block.
            dp.bit_start = QString::number(d * 6);
            dp.bit_length = QStringLiteral("6");
            dp.datatype = QStringLiteral("UNSIGNED");
            dp.output_format = QStringLiteral("DEC");
            gCAN_DP.push_back(dp);
        }
    }
    // The counts are kept beside the lists and must match them: 500 blocks with 10 points each
    // make 5000.
    gCAN_Block_Count = 500;
    gCAN_DP_Count = 5000;
    const CanBlockList blocks = gCAN_Block;
    const CanDpList points = gCAN_DP;
    // Stops at the first step that fails, so a saver runs only after a successful open. The text
    // printed comes from the recorder installed at the start of main.
    if (DB_ADO_Open_CANDP(path) != 0 || DB_ADO_save_CAN_BLOCK_STR() != 0 || DB_ADO_Save_CAN_DP() != 0) {
        std::fprintf(stderr, "fixture save failed: %s\n", qPrintable(kivtest::lastProcedureError()));
        return 1;
    }
    // Closed here so that the opening of the database is part of each timed round.
    DB_ADO_Close_CANDP_IODEF();

    std::vector<double> load, save;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        if (DB_ADO_Open_CANDP(path) != 0 || DB_ADO_Read_All_CANDP() != 0) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        DB_ADO_Close_CANDP_IODEF();
        // Taken after the close, so the load figure covers open, read and close; the save figure
        // below is built the same way.
        load.push_back(msSince(t));
        t.restart();
        DB_ADO_Open_CANDP(path);
        // The chain is given the connection and the status of each of the three savers; finish
        // returns the one status that is tested below.
        kiv::db::SaveChain chain({&gConn_CANDP});
        chain.begin();
        chain.note(DB_ADO_Save_CAN_DP());
        chain.note(DB_ADO_save_CAN_BLOCK_STR());
        chain.note(DB_ADO_Save_CAN_DB_DATA_STR());
        const int16_t s = chain.finish();
        DB_ADO_Close_CANDP_IODEF();
        save.push_back(msSince(t));
        // The count comes from the load of this round, so the test also catches points that were
        // lost or read twice.
        if (s != 0 || gCAN_DP_Count != 5000) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
    }
    std::sort(load.begin(), load.end());
    std::sort(save.begin(), save.end());
    // Entry 2 of five sorted values, so a single slow round does not move the figure.
    std::printf("CAN database, 500 blocks + 5,000 data points: load median %.1f ms (target < 200 ms), save median %.1f ms "
                "(target < 500 ms)\n",
                load[load.size() / 2], save[save.size() / 2]);

    // Read_Product_List is not given a folder, so the global path is set before the call. The
    // folder must exist before files are copied into it.
    gDataPath = dir.filePath(QStringLiteral("DATA"));
    QDir().mkpath(gDataPath);
    const QString first = gDataPath + QStringLiteral("/IO_DEF_P000.MDB");
    kiv::db::createCatalogueDatabase(first, kiv::db::DbKind::IoDef, 33, error);
    // Copying one finished file is cheaper than creating 150. Numbering starts at 1 because P000
    // is the source, and is padded to three digits: 7 gives IO_DEF_P007.MDB.
    for (int i = 1; i < 150; ++i)
        QFile::copy(first, gDataPath + QStringLiteral("/IO_DEF_P%1.MDB").arg(i, 3, 10, QLatin1Char('0')));
    QElapsedTimer t;
    t.start();
    const int16_t s = Read_Product_List(1);
    // Status and count stand beside the time so that a figure from an incomplete list can be
    // recognised.
    std::printf("product list of 150 module types with drawing numbers: %.1f ms (target < 2000 ms), status %d, count %d\n",
                msSince(t), s, gProduct_Count);
    return 0;
}
