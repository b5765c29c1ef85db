// Figures of the graphical-programming window's controller: opening a project of 500 blocks,
// 5,000 data points and 300 pins (SQLite databases, no window), an idle watch tick, and the
// first error of a 10 MB log.txt.
#include "graph/graph_globals.h"
#include "graph/controller/build_log_readers.h"
#include "graph/controller/graph_window_controller.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/can_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projectdb/port_pin_def.h"
#include "projectdb/project_db.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Makes the fixture on disk: a minimal .sch file, the two databases, then the shared tables filled
// in memory and saved through the project's own save functions. The first failure returns false.
// The loops append to the shared lists without clearing them while the counts are set to fixed
// numbers, so call it once per process, with the lists empty.
bool makeProject(const QString& folder, const QString& name)
{
    QDir().mkpath(folder + "/src");
    QFile sch(folder + "/" + name + ".sch");
    if (!sch.open(QIODevice::WriteOnly))
        return false;
    sch.write("<?xml version=\"1.0\"?>\n<eagle version=\"7.5.0\">\n</eagle>\n");
    sch.close();
    QString err;
    if (!kiv::db::createCatalogueDatabase(folder + "/CAN_DP.mdb", kiv::db::DbKind::CanDp, kiv::db::kCanDpTemplateVersion, err)
        || !kiv::db::createCatalogueDatabase(folder + "/IO_DEF_" + name + ".MDB", kiv::db::DbKind::IoDef,
                                             kiv::db::kIoDefTemplateVersion, err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return false;
    }
    PRODUCT_STR product;
    product.Product_Name = name;
    product.File_Name = "IO_DEF_" + name + ".MDB";
    gProduct_List = {product};
    gProduct_Count = 1;
    gProduct_Index = 0;

    for (int i = 0; i < 500; ++i) {
        CAN_BLOCK_STR b;
        b.can_bus = "CAN_BUS_0";
        b.name = QStringLiteral("BLOCK_%1").arg(i);
        // The ids are written in base 16 and differ for each block: i = 0 gives 0x100 and i = 499
        // gives 0x2f3.
        b.can_id = QStringLiteral("0x%1").arg(0x100 + i, 0, 16);
        b.can_id_extended = "0";
        b.send_Period_ms_max = "100";
        b.send_Period_ms_min = "0";
        b.data_length = "8";
        b.send = i % 2 == 0 ? "0" : "1";
        b.can_id_mask = "0";
        b.can_bus_gw = "NONE";
        b.mux_start = b.mux_length = b.mux_val = "0";
        gCAN_Block.push_back(b);
    }
    for (int i = 0; i < 5000; ++i) {
        CAN_DP_STR d;
        d.variable_Name = QStringLiteral("dp_%1").arg(i);
        // Ten data points go to each block: dp_0 to dp_9 belong to BLOCK_0, and dp_4999 to
        // BLOCK_499. The start bit below cycles through 0, 8, up to 56, so eight bits from there
        // end within the 64 bits of an 8-byte block.
        d.CAN_Block_Name = QStringLiteral("BLOCK_%1").arg(i / 10);
        d.bit_start = QString::number((i % 8) * 8);
        d.bit_length = "8";
        d.datatype = "UNSIGNED";
        gCAN_DP.push_back(d);
    }
    for (int i = 0; i < 300; ++i) {
        PORT_PIN_DEF_STR p;
        p.name = QStringLiteral("PIN_%1").arg(i);
        p.base_name = p.name;
        // The division comes first, so eight pins share a port letter. Pin 159 gives 19 and
        // PORT_T; pin 160 gives 20 % 20 = 0 and PORT_A again. Port and bit pairs therefore repeat
        // from pin 160 on, and only the names are unique.
        p.port = QStringLiteral("PORT_%1").arg(QChar('A' + i / 8 % 20));
        p.bit = QString::number(i % 8);
        p.direction = i < 150 ? "PD_IN" : "PD_OUT";
        gPORT_PIN_DEF.push_back(p);
    }
    // The counts are variables of their own beside the lists and must agree with the loop limits
    // above.
    gCAN_Block_Count = 500;
    gCAN_DP_Count = 5000;
    gPORT_PIN_DEF_Count = 300;
    gCANDP_DB_Version = QString::number(kiv::db::kCanDpTemplateVersion);
    if (DB_ADO_Open_CANDP_IODEF(folder) != 0)
        return false;
    // The first save that returns nonzero stops the later ones. The result is held in ok so that
    // the databases are closed on success and failure alike.
    const bool ok = DB_ADO_save_CAN_BLOCK_STR() == 0 && DB_ADO_Save_CAN_DP() == 0 && DB_ADO_Save_PORT_PIN_DEF_STR() == 0;
    DB_ADO_Close_CANDP_IODEF();
    return ok;
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the QApplication is constructed, so this has to come
    // first. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kivtest::profiles::language(2);
    // Answers each prompt with its default, so that the run does not wait for a user.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    QTemporaryDir dir;
    const QString root = dir.filePath("projects");
    const QString folder = root + "/Big";
    gMcuFamilyIndex = 2;
    if (!makeProject(folder, "Big")) {
        std::fprintf(stderr, "fixture project not made\n");
        return 1;
    }
    // This is the parent folder, not the project's own: OpenProject is given "Big", and root plus
    // that name is the folder filled above.
    gProjectPath = root;
    gMaxLastProjects = 10;

    kiv::graphwin::GraphWindowController& w = kiv::graphwin::graphWindow();
    w.Form_Load();
    std::vector<double> opens;
    // The same project is opened three times in one process. The time is taken before the result
    // and the counts are checked, so the checks are not part of the figure, and a failed opening
    // ends the run before any figure is printed.
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const int16_t r = w.OpenProject("Big");
        opens.push_back(ms(t));
        if (r != 0 || gCAN_DP_Count != 5000 || gCAN_Block_Count != 500) {
            std::fprintf(stderr, "opening failed: %d, %d blocks, %d data points\n", r, gCAN_Block_Count, gCAN_DP_Count);
            return 1;
        }
    }
    std::printf("open project (500 blocks, 5000 data points, 300 pins): best %.1f ms, worst %.1f ms   (limit 2000 ms)\n",
                *std::min_element(opens.begin(), opens.end()), *std::max_element(opens.begin(), opens.end()));

    gEagleActive = 0;
    gManualCompile = 0;
    // One tick is too short to time by itself, so the total is divided by the number of ticks: 50
    // ms for the whole loop would print as 0.0005 ms.
    const int ticks = 100000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < ticks; ++i)
        w.tWatchStates_500ms_Timer();
    std::printf("idle watch tick: %.4f ms   (limit 1 ms)\n", ms(t) / ticks);

    QFile log(folder + "/log.txt");
    if (!log.open(QIODevice::WriteOnly))
        return 1;
    QByteArray chunk;
    for (int i = 0; i < 200; ++i)
        chunk += "Compiling file module_" + QByteArray::number(i) + ".c with options -Cs08 -OnB=b -WmsgSd1106\r\n";
    // Whole chunks are written until the size reaches 10 MB, so the file ends up to one chunk
    // above it.
    while (log.size() < 10 * 1024 * 1024)
        log.write(chunk);
    // The only error stands behind all the filler lines, which makes this the longest way to a
    // first error in a log of this size.
    log.write(">> in \"src/graph_code.c\", line 12, col 4, pos 301\r\n  x = ;\r\n      ^\r\nERROR C2801: ';' missing\r\n");
    // Closing writes out what QFile still buffers, so the reader finds the complete file, error
    // included.
    log.close();
    t.restart();
    const int16_t e = w.Read_Error_from_log_txt();
    // The result is printed and not checked. The limits are only printed too: the exit code
    // reports set-up and opening failures, not slow figures.
    std::printf("first error of a 10 MB log.txt: %.1f ms (result %d)   (limit 200 ms)\n", ms(t), e);
    return 0;
}
