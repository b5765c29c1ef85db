// The new-project dialog's filter over 10,000 drawing numbers, the product list of 100
// I/O definition files, the update run over 100 projects (stand-in) and 10 (real), and a
// save-as copy of a 1,000-file, 50 MB project.
#include "graph/graph_globals.h"
#include "graph/project/copy_project_files.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projectdb/module_types.h"
#include "projectdb/product_list_port.h"
#include "projects/newproject/new_project_ports.h"
#include "projects/newproject/project_name_form.h"
#include "projects/update/project_update_list.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/project_templates.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Prints the value beside its target without judging it; a missed target does not change the exit
// code.
void report(const char* what, double value, const char* unit, double limit)
{
    std::printf("%-58s %10.2f %-3s (target < %g %s)\n", what, value, unit, limit, unit);
}

// Runs all statements in one transaction, because SQLite would otherwise commit each insert by
// itself, which is far slower for the long lists used here.
void sql(const QString& db, const QStringList& statements)
{
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        d.setDatabaseName(db);
        d.open();
        QSqlQuery q(d);
        q.exec(QStringLiteral("BEGIN"));
        for (const QString& s : statements)
            q.exec(s);
        q.exec(QStringLiteral("COMMIT"));
    }
    // Qt wants every QSqlDatabase and QSqlQuery of a connection gone before it is removed. The
    // inner block above sees to that, and the name can then be used again by the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

// Times the form's filter alone: the product list is built in memory, and the services that would
// read or save something are replaced by stubs.
void filterBench()
{
    ProductList list;
    for (int p = 0; p < 50; ++p) {
        PRODUCT_STR prod{QStringLiteral("IO_DEF_P%1.MDB").arg(p), QStringLiteral("P%1").arg(p), {}};
        for (int k = 0; k < 200; ++k)
            prod.ZNR_List.push_back({QStringLiteral("1.%1.%2.%3").arg(100 + p).arg(k).arg(k % 7), QStringLiteral("T%1").arg(k),
                                     QStringLiteral("description %1").arg(k), {}});
        list.push_back(std::move(prod));
    }
    gProduct_List = list;
    gProduct_Count = 50;
    gProduct_Index = 0;
    kiv::newproject::NewProjectServicePort s = kiv::newproject::programProjectServices();
    // Reports success without reading, so the list set up above stays in place when the form
    // loads.
    s.readProductList = [] { return int16_t(0); };
    s.productInfo = [](const QString&, QString& rev, int16_t&, const QString&, const QString&) {
        rev = QStringLiteral("1");
        return int16_t(0);
    };
    s.saveSetting = [](const QString&) { return int16_t(0); };
    s.findEagle = [] { return int16_t(0); };
    // The stubs must be in place before the form is loaded and activated.
    kiv::newproject::setNewProjectServicePort(s);
    kiv::newproject::ProjectNameForm f;
    f.Form_Load();
    f.Form_Activate();
    // The keys grow like a number being typed, from no filter at all to one full drawing number,
    // so both long and short result lists are measured.
    const QString keys[][3] = {{"", "", ""},    {"1", "", ""},    {"12", "", ""},    {"125", "", ""},
                               {"125", "1", ""}, {"125", "19", ""}, {"125", "199", ""}, {"125", "199", "3"}};
    double worst = 0, total = 0;
    const int rounds = 20;
    for (int r = 0; r < rounds; ++r)
        for (const auto& k : keys) {
            f.c.tbZNR = {k[0], k[1], k[2]};
            // Started after the fields are filled, so only Update_ZNR_List is in the figure.
            QElapsedTimer t;
            t.start();
            f.Update_ZNR_List();
            const double ms = msSince(t);
            worst = std::max(worst, ms);
            total += ms;
        }
    // The 8 is the number of rows in keys and has to change with it. As it stands, the mean is
    // taken over 20 x 8 = 160 calls.
    report("filter over 10,000 drawing numbers, mean per key", total / (rounds * 8), "ms", 50);
    report("filter over 10,000 drawing numbers, worst key", worst, "ms", 50);
    // The form is unloaded while the stubs are still installed; only then do the program's own
    // ports come back.
    f.Form_Unload();
    kiv::newproject::resetNewProjectPorts();
}

// Builds one definition file with 100 drawing numbers and copies it 99 times, which is much
// quicker than creating 100 databases. The preparation is outside the measured time.
void productListBench(const QString& data)
{
    QDir().mkpath(data);
    QString err;
    const QString first = data + QStringLiteral("/IO_DEF_P000.MDB");
    kiv::db::createCatalogueDatabase(first, kiv::db::DbKind::IoDef, kiv::db::kIoDefTemplateVersion, err);
    QStringList rows;
    for (int k = 0; k < 100; ++k)
        rows << QStringLiteral("INSERT INTO ZNR_TNR_DEF (ZNR, TNR, Description) VALUES ('1.100.%1.01', 'T%1', 'd')").arg(k);
    sql(first, rows);
    // The index is padded to three digits, so the copies are P001 to P099 and none of them meets
    // the P000 they are made from.
    for (int i = 1; i < 100; ++i)
        QFile::copy(first, data + QStringLiteral("/IO_DEF_P%1.MDB").arg(i, 3, 10, QLatin1Char('0')));
    gDataPath = data;
    int moves = 0, last = -1;
    ProductListPort port;
    // Stands in for an open progress window, so the run includes its progress reports, and moves
    // and last show how often and how far it went.
    port.progressWindowOpen = [] { return true; };
    port.setProgress = [&](int v) {
        ++moves;
        last = v;
    };
    setProductListPort(port);
    QElapsedTimer t;
    t.start();
    Read_Product_List(1);
    const double ms = msSince(t);
    report("product list of 100 IO_DEF files with drawing numbers", ms / 1000.0, "s", 2);
    // Entries with an empty drawing number are left out, so the total shows the numbers really
    // read from the files.
    size_t numbers = 0;
    for (const PRODUCT_STR& p : gProduct_List)
        for (const ZNR_TNR_DEF_STR& z : p.ZNR_List)
            numbers += z.ZNR.isEmpty() ? 0 : 1;
    std::printf("  %d products, %zu drawing numbers, progress moved %d times, last %d %%\n", int(gProduct_Count), numbers,
                moves, last);
    // The port's lambda refers to the local variables moves and last, so it has to be removed
    // before the function ends.
    setProductListPort({});
}

// Updating a project is replaced by a stub that succeeds at once. What remains is the cost of
// finding 100 projects and walking the list, divided by 100.
void updateRunBench(const QString& base)
{
    const QString root = base + QStringLiteral("/standin");
    for (int i = 0; i < 100; ++i) {
        const QString n = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        // Each project is a folder holding a schematic of the same name, for example
        // P007/P007.sch.
        kivtest::writeCp1252Lines(root + u'/' + n + u'/' + n + QStringLiteral(".sch"), {QStringLiteral("<eagle/>")});
    }
    kiv::projectupdate::UpdateListPort s;
    s.updateProject = [](const QString&) { return int16_t(0); };
    s.saveSetting = [](const QString&) { return int16_t(0); };
    kiv::projectupdate::setUpdateListPort(s);
    kiv::projectupdate::ProjectUpdateList l;
    QElapsedTimer t;
    t.start();
    l.List_Projects(root);
    l.cdUpdateAll_Click();
    const double ms = msSince(t);
    report("update run over 100 projects (stand-in), overhead per project", ms / 100, "ms", 20);
    kiv::projectupdate::resetUpdateListPort();
}

// The counterpart of updateRunBench with the program's own update service. It first sets up
// templates, catalogues and the global product, then creates the ten projects with
// Copy_Project_Files, all before the timer starts.
void realUpdateBench(const QString& base)
{
    gGraphBasePath = base + QStringLiteral("/Quadrel");
    const QString code = gGraphBasePath + QStringLiteral("/_code");
    kivtest::writeFamilyTemplates(code, 2, 30);
    gDataPath = base + QStringLiteral("/DATA10");
    QDir().mkpath(gDataPath);
    QString err;
    kiv::db::createCatalogueDatabase(gDataPath + QStringLiteral("/CAN_DP.MDB"), kiv::db::DbKind::CanDp, kiv::db::kCanDpTemplateVersion, err);
    kiv::db::createCatalogueDatabase(gDataPath + QStringLiteral("/IO_DEF_TEST.MDB"), kiv::db::DbKind::IoDef,
                                     kiv::db::kIoDefTemplateVersion, err);
    sql(gDataPath + QStringLiteral("/IO_DEF_TEST.MDB"), {QStringLiteral("UPDATE MCU_HW_DEF SET MCU_TYP='HCS08'")});
    gProduct_List = {PRODUCT_STR{QStringLiteral("IO_DEF_TEST.MDB"), QStringLiteral("TEST"), {ZNR_TNR_DEF_STR{}}}};
    gProduct_Count = 1;
    gProduct_Index = 0;
    gMcuFamilyIndex = 2;
    gEagleVersionSet = 7;
    const QString root = base + QStringLiteral("/real");
    for (int i = 0; i < 10; ++i) {
        gProjectName = QStringLiteral("R%1").arg(i);
        // Declared inside the loop so that each project starts with both flags false and nothing
        // carries over from the one before.
        bool keep = false, chosen = false;
        Copy_Project_Files(root + u'/' + gProjectName, 0, false, keep, chosen);
    }
    // Starts from the program's services and replaces only the saving of settings, so
    // updateProject does its real work here.
    kiv::projectupdate::UpdateListPort s = kiv::projectupdate::programUpdateServices();
    s.saveSetting = [](const QString&) { return int16_t(0); };
    kiv::projectupdate::setUpdateListPort(s);
    kiv::projectupdate::ProjectUpdateList l;
    QElapsedTimer t;
    t.start();
    l.List_Projects(root);
    l.cdUpdateAll_Click();
    const double ms = msSince(t);
    std::printf("%-58s %10.2f ms per project (no target)\n", "update run over 10 projects (real Copy_Project_Files)", ms / 10);
    // Section -1 is the text after the last CR LF, so the output shows how the run's log ended.
    std::printf("  log ends: %s\n", qPrintable(l.log.section(QStringLiteral("\r\n"), -1)));
    kiv::projectupdate::resetUpdateListPort();
}

// Drives the dialog's OK button as a save-as: the fields are filled by hand, and the timer covers
// just the click.
void saveAsBench(const QString& base)
{
    const QString root = base + QStringLiteral("/saveas");
    const QString old = root + QStringLiteral("/P_1_big");
    QDir().mkpath(old);
    // 1,000 files of 51,200 bytes make 51.2 million bytes, the 50 MB of the report.
    const QByteArray chunk(50 * 1024, 'x');
    for (int i = 0; i < 1000; ++i) {
        // Odd numbers go to src and even ones to the root, so the copy has to handle a subfolder.
        // The root gets 500 files and the schematic, 501 in all, to compare with the count printed
        // at the end.
        const QString sub = i % 2 ? QStringLiteral("/src/") : QStringLiteral("/");
        QDir().mkpath(old + sub);
        QFile f(old + sub + QStringLiteral("file%1.c").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(chunk);
    }
    kivtest::writeCp1252Lines(old + QStringLiteral("/P_1_big.sch"), {QStringLiteral("<eagle/>")});
    gProduct_List = {PRODUCT_STR{QStringLiteral("IO_DEF_P.MDB"), QStringLiteral("P"), {ZNR_TNR_DEF_STR{}}}};
    gProduct_Count = 1;
    gProduct_Index = 0;
    gProjectPath = root;
    gProjectFolder = old;
    gProjectName = QStringLiteral("P_1_big");
    kiv::newproject::NewProjectServicePort s = kiv::newproject::programProjectServices();
    // Gives a fixed revision and family, so the copy does not depend on a definition file; none is
    // created for this product.
    s.productInfo = [](const QString&, QString& rev, int16_t& family, const QString&, const QString&) {
        rev = QStringLiteral("1");
        family = 2;
        return int16_t(0);
    };
    // Does nothing, so opening the new project is not part of the measured time.
    s.openProject = [](const QString&) {};
    kiv::newproject::setNewProjectServicePort(s);
    kiv::newproject::ProjectNameForm f;
    f.c.tbFolder = root;
    // Prefix and name together give P_1_copy, the folder and schematic name that the check after
    // the copy looks for.
    f.c.lbIODEF = QStringLiteral("P_1_");
    f.c.tbProjectName = QStringLiteral("copy");
    f.CopyProject = 1;
    QElapsedTimer t;
    t.start();
    f.OKButton_Click();
    const double ms = msSince(t);
    report("save-as copy of 1,000 files / 50 MB", ms / 1000.0, "s", 5);
    std::printf("  copy has %d files in its root, schematic renamed: %s\n",
                int(QDir(root + QStringLiteral("/P_1_copy")).entryList(QDir::Files).size()),
                QFile::exists(root + QStringLiteral("/P_1_copy/P_1_copy.sch")) ? "yes" : "no");
    kiv::newproject::resetNewProjectPorts();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Prompts go to stderr with their default answer, so nothing waits for a user and stdout holds
    // only the figures.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(r.title), qPrintable(r.text));
        return kiv::prompt::defaultAnswer(r);
    });
    kiv::shell::fillMcuFamilyNames();
    kivtest::profiles::language(2);
    // All stages work below this one folder, each in subfolders of its own, and it is deleted with
    // everything in it when main returns.
    QTemporaryDir dir;
    filterBench();
    productListBench(dir.filePath(QStringLiteral("DATA")));
    updateRunBench(dir.path());
    realUpdateBench(dir.path());
    saveAsBench(dir.path());
    return 0;
}
