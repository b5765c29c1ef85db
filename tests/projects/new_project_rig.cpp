/*
 * Gives each new-project test its own scratch tree and puts the program's globals to known values.
 * SetUp resets the state, makes the folders and templates, points the path globals at them and
 * swaps selected project services for recorders; the project services it does not replace stay
 * those of the program. Products are catalogue databases written into the data folder, so they
 * have to be made after SetUp and before a dialog reads that folder. Boxes are answered from a
 * queue, and the prompt history is read back as plain text.
 */
#include "tests/projects/new_project_rig.h"

#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/project_templates.h"
#include "tests/common/sql_script.h"
#include "tests/common/scripted_answers.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <cstdio>

namespace kivtest {

void NewProjectRig::SetUp()
{
    // Comes before the assignments below, which would not be sure to survive a later reset.
    resetAllState();
    kivtest::profiles::language(2);
    gErrorHandlersOn = true;
    kiv::shell::fillMcuFamilyNames();
    base = dir.file(QStringLiteral("Quadrel"));
    code = base + QStringLiteral("/_code");
    data = dir.file(QStringLiteral("DATA"));
    root = dir.file(QStringLiteral("projects"));
    QDir().mkpath(code);
    QDir().mkpath(data);
    QDir().mkpath(root);
    // A family whose templates cannot be written ends SetUp here, with the path globals and the
    // service port still unset.
    for (int16_t family : {2, 3, 4, 5, 6})
        ASSERT_TRUE(writeFamilyTemplates(code, family, 30));
    QString err;
    ASSERT_TRUE(kiv::db::createCatalogueDatabase(data + QStringLiteral("/CAN_DP.MDB"), kiv::db::DbKind::CanDp,
                                                 kiv::db::kCanDpTemplateVersion, err))
        << err.toStdString();
    gAppPath = dir.path();
    gGraphBasePath = base;
    gDataPath = data;
    gProjectPath = root;
    gProgramTitle = QStringLiteral("KIV Tevarin");
    gEagleVersionSet = 7;

    // Starts from the program's own services, so a member not overwritten below keeps its real
    // behaviour.
    kiv::newproject::NewProjectServicePort s = kiv::newproject::programProjectServices();
    s.closeProject = [this] {
        ++closed;
        gProjectOpen = false;
        gProjectName.clear();
        gProjectFolder.clear();
    };
    // Records the name and marks a project as open, but sets no project name or folder and loads
    // no tables. A test that needs those has to supply them itself.
    s.openProject = [this](const QString& name) {
        opened << name;
        gProjectOpen = true;
    };
    s.appendStatusLine = [this](const QString& t) { statusLines << t; };
    s.saveSetting = [](const QString&) { return int16_t(0); };
    s.findEagle = [] { return int16_t(0); };
    kiv::newproject::setNewProjectServicePort(s);

    kivtest::clearPromptHistory();
    // Handed over while still empty: tests fill the queue later, just before the action that
    // raises a box.
    answerBoxesFrom(answers);
}

void NewProjectRig::TearDown()
{
    kiv::prompt::clearScriptedHandler();
    resetAllState();
    gLngId = 0;
}

// An existing database of that product is deleted first, so a test can call this again to give a
// product another controller. The values go between single quotes in the SQL text and must not
// contain any themselves.
void NewProjectRig::makeProduct(const QString& product, const QString& mcu, const QString& revisions,
                                const QList<QStringList>& numbers)
{
    const QString path = data + QStringLiteral("/IO_DEF_") + product + QStringLiteral(".MDB");
    QFile::remove(path);
    QString err;
    ASSERT_TRUE(kiv::db::createCatalogueDatabase(path, kiv::db::DbKind::IoDef, kiv::db::kIoDefTemplateVersion, err))
        << err.toStdString();
    sql(path, QStringLiteral("UPDATE MCU_HW_DEF SET MCU_TYP='%1', HW_Version='%2'").arg(mcu, revisions));
    for (const QStringList& n : numbers)
        sql(path, QStringLiteral("INSERT INTO ZNR_TNR_DEF (ZNR, TNR, Description) VALUES ('%1', '%2', '%3')")
                      .arg(n.value(0), n.value(1), n.value(2)));
}

void NewProjectRig::makeThreeProducts()
{
    makeProduct(QStringLiteral("Noxil_V2"), QStringLiteral("HCS08"), QStringLiteral("A,B"),
                {{"1.123.456.01", "T100", "Noxil small"}, {"1.123.457.01", "T101", "Noxil large"}});
    makeProduct(QStringLiteral("Brava_B"), QStringLiteral("HCS12"), QStringLiteral("C"),
                {{"1.234.100.02", "T200", "Brava"}});
    makeProduct(QStringLiteral("Kestra"), QStringLiteral("HCS08DZ128"), QStringLiteral("A"),
                {{"1.345.200.03", "T300", "Kestra"}});
}

void NewProjectRig::sql(const QString& dbPath, const QString& statement) { kivtest::execOnSqlite(dbPath, statement); }

QString NewProjectRig::scalar(const QString& dbPath, const QString& query) { return kivtest::scalarOnSqlite(dbPath, query); }

QStringList NewProjectRig::tree(const QString& folder) { return kivtest::filesBelow(folder); }

// A picture that cannot be saved fails the test but lets it run on.
void NewProjectRig::grab(QWidget* w, const QString& name)
{
    const QString folder = QDir(binDir() + QStringLiteral("/../test-output")).absolutePath();
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(path)) << name.toStdString();
    std::printf("screenshot: %s\n", qPrintable(path));
}

QStringList NewProjectRig::boxes() const
{
    QStringList out;
    for (const auto& r : kivtest::promptHistory())
        out << r.title + QStringLiteral(": ") + r.text;
    return out;
}

} // namespace kivtest
