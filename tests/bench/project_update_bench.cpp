// A project update with 60 source files and both databases, the migration of a 5,000-line
// user_code.c, and the device notes over a 5,000-line graph_code.c.
#include "graph/graph_globals.h"
#include "graph/eagle_module.h"
#include "graph/project/copy_project_files.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/update_devices.h"
#include "graph/project/usercode_update.h"
#include "platform/codepage/codepage.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Reads the timer without stopping it, and uses nanoseconds so that times below one millisecond
// keep their fraction.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Creates the folder if needed and writes the lines in code page 1252 with CR LF endings. Opening
// with WriteOnly empties an existing file, which main relies on when it overwrites version_lib.h.
void write(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (const QString& l : lines)
        f.write(kiv::codepage::toCp1252(l) + "\r\n");
}

// Gives comment lines followed by an empty usercode function of three lines, so the total is
// exactly what was asked for: 5,000 means 4,997 comments and 3 lines of code. Below 3 it still
// returns the function.
QStringList userCode(int lines)
{
    QStringList l;
    for (int i = 0; i < lines - 3; ++i)
        l << QStringLiteral("// line %1 of the user's own code").arg(i);
    l << QStringLiteral("void usercode(void)") << QStringLiteral("{") << QStringLiteral("}");
    return l;
}
} // namespace

// Builds a small source tree and both databases in a temporary folder, creates a project from them
// and then times the update, the migration and the device notes in turn. The later steps work on
// files in that same project folder.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Prompts go to stderr and get their default answer, so stdout holds only the figures and
    // nothing waits for input.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(r.title), qPrintable(r.text));
        return kiv::prompt::defaultAnswer(r);
    });
    kiv::shell::fillMcuFamilyNames();
    kivtest::profiles::language(2);
    Init_Eagle_Module();
    QTemporaryDir dir;
    gGraphBasePath = dir.filePath(QStringLiteral("Quadrel"));
    gDataPath = dir.filePath(QStringLiteral("DATA"));
    const QString c = gGraphBasePath + QStringLiteral("/_code");
    const QString p = dir.filePath(QStringLiteral("P1"));
    gProjectFolder = p;
    gProjectName = QStringLiteral("P1");
    // The product's file name must match the database created under gDataPath below.
    gProduct_List = {PRODUCT_STR{.File_Name = QStringLiteral("IO_DEF_TEST.MDB"), .Product_Name = QStringLiteral("TEST"), .ZNR_List = {}}};
    gProduct_Count = 1;
    gProduct_Index = 0;
    gMcuFamilyIndex = 2;
    // This header, the 57 numbered files and the user_code pair make up the 60 source files.
    write(c + QStringLiteral("/src/version_lib.h"), {QStringLiteral("#define Library_Version 60")});
    for (int i = 0; i < 57; ++i)
        write(c + QStringLiteral("/src/file%1.c").arg(i), userCode(200));
    write(c + QStringLiteral("/src/user_code.c"), userCode(40));
    write(c + QStringLiteral("/src/user_code.h"), userCode(40));
    write(c + QStringLiteral("/obj/project.lib"), {QStringLiteral("lib")});
    write(c + QStringLiteral("/prm/Project.prm"), {QStringLiteral("prm")});
    write(c + QStringLiteral("/_empty/_empty.sch"), {QStringLiteral("sch")});
    QDir().mkpath(gDataPath);
    QString err;
    // The second database is tried only if the first was made, so err belongs to the one that
    // failed.
    if (!kiv::db::createCatalogueDatabase(gDataPath + QStringLiteral("/CAN_DP.MDB"), kiv::db::DbKind::CanDp, 11, err)
        || !kiv::db::createCatalogueDatabase(gDataPath + QStringLiteral("/IO_DEF_TEST.MDB"), kiv::db::DbKind::IoDef, 30, err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    bool keep = false, chosen = false;
    // Creates the project with mode 0, untimed. Without it the update would have nothing to work
    // on, so a failure ends the run.
    if (Copy_Project_Files(p, 0, false, keep, chosen) != 0) {
        std::fprintf(stderr, "project not created\n");
        return 1;
    }
    // Sets the project back to library version 50 while the source tree stays at 60, so the update
    // meets an older project.
    write(p + QStringLiteral("/src/version_lib.h"), {QStringLiteral("#define Library_Version 50")});
    QElapsedTimer t;
    t.start();
    const int16_t rc = Copy_Project_Files(p, 2, false, keep, chosen);
    std::printf("project update, 60 files and both databases: %.1f ms (limit 2000 ms), result %d\n", msSince(t), rc);

    const QStringList big = userCode(5000);
    QStringList out;
    // One span covers three things: migrating the list in memory, writing the file, and migrating
    // that file through Update_Usercode_File.
    t.restart();
    kiv::graph::migrateUsercodeLines(big, 2, 10, 1, out);
    write(p + QStringLiteral("/user_code.c"), big);
    Update_Usercode_File(p + QStringLiteral("/user_code.c"), 10, 1);
    std::printf("migrating a 5,000-line user_code.c: %.1f ms (limit 100 ms)\n", msSince(t));

    // Device i takes a blank line, a comment and a call: for i = 7 these are "// R7" and "RAMP(a7,
    // b);".
    QStringList graph{QStringLiteral("void graphcode(void)"), QStringLiteral("{")};
    for (int i = 0; i < 2500; ++i)
        graph << QString() << QStringLiteral("// R%1").arg(i) << QStringLiteral("RAMP(a%1, b);").arg(i);
    write(p + QStringLiteral("/src/graph_code.c"), graph);
    t.restart();
    Check_Update_GraphCode_Devices(p, 60, 10);
    std::printf("device notes over a 5,000-line graph_code.c: %.1f ms (no limit)\n", msSince(t));
    // Only the result of the update decides the exit code; a time over its limit is printed but
    // does not fail the run.
    return rc == 0 ? 0 : 1;
}
