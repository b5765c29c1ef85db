/*
 * Gives every test a scratch program folder, data folder and project path, and redirects the
 * clock, status lines, log viewer, file opener and message boxes of the project code into members
 * of the fixture. SetUp fills the globals and ports; makeTemplates and makeDataFolder then supply
 * templates and databases for newProject and updateProject, which both run Copy_Project_Files. The
 * remaining helpers write inputs and read back files, database values and recorded boxes for the
 * assertions.
 */
#include "tests/graph/project_rig.h"

#include "graph/graph_globals.h"
#include "graph/project/copy_project_files.h"
#include "graph/project/library_version.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_update_port.h"
#include "platform/codepage/codepage.h"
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

namespace kivtest {

void ProjectRig::SetUp()
{
    // Comes first, since a later reset could wipe the globals and ports set below.
    resetAllState();
    kivtest::profiles::language(2);
    gErrorHandlersOn = true;
    kiv::shell::fillMcuFamilyNames();
    base = dir.file(QStringLiteral("Quadrel"));
    code = base + QStringLiteral("/_code");
    data = dir.file(QStringLiteral("DATA"));
    project = dir.file(QStringLiteral("projects/P1"));
    // Only the template and data folders are created; the project folder stays absent until the
    // code under test or writeText makes it.
    QDir().mkpath(code);
    QDir().mkpath(data);
    gGraphBasePath = base;
    gDataPath = data;
    gProjectFolder = project;
    gProjectName = QStringLiteral("P1");
    gProgramTitle = QStringLiteral("KIV Tevarin");
    gProduct_List = {PRODUCT_STR{.File_Name = QStringLiteral("IO_DEF_TEST.MDB"), .Product_Name = QStringLiteral("TEST"), .ZNR_List = {}}};
    gProduct_Count = 1;
    gProduct_Index = 0;
    kiv::graph::ProjectFilePort ops;
    // fixedNow is read at each call through the captured fixture, so a test can move the clock
    // after SetUp.
    ops.now = [this] { return fixedNow; };
    kiv::graph::setProjectFilePort(ops);
    kiv::graph::ProjectUpdatePort port;
    port.appendStatusLine = [this](const QString& t) { statusLines << t; };
    port.graphWindowOpen = [] { return true; };
    port.showLogFile = [this](const QString& p) { shownLogs << p; };
    port.openFileWithProgram = [this](const QString& p) { openedFiles << p; };
    kiv::graph::setProjectUpdatePort(port);
    kivtest::clearPromptHistory();
    answerBoxesFrom(answers);
}

void ProjectRig::TearDown()
{
    // The handler draws on this fixture's answers, so it must go before the fixture does.
    kiv::prompt::clearScriptedHandler();
    resetAllState();
    gLngId = 0;
}

void ProjectRig::makeTemplates(int16_t family, int version)
{
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(writeFamilyTemplates(code, family, version));
}

void ProjectRig::makeDataFolder(int canVersion, int ioVersion)
{
    QString err;
    // Old databases are deleted first, so a test can call this again to get other versions.
    QFile::remove(data + QStringLiteral("/CAN_DP.MDB"));
    QFile::remove(data + QStringLiteral("/IO_DEF_TEST.MDB"));
    ASSERT_TRUE(kiv::db::createCatalogueDatabase(data + QStringLiteral("/CAN_DP.MDB"), kiv::db::DbKind::CanDp, canVersion, err))
        << err.toStdString();
    ASSERT_TRUE(kiv::db::createCatalogueDatabase(data + QStringLiteral("/IO_DEF_TEST.MDB"), kiv::db::DbKind::IoDef, ioVersion, err))
        << err.toStdString();
}

int16_t ProjectRig::newProject(int16_t family)
{
    gMcuFamilyIndex = family;
    // Brings the MCU type in the database in line with the chosen family; the check lets a test
    // create a project without having called makeDataFolder. family must be a valid index into
    // gMcuFamilyNames.
    if (QFileInfo::exists(data + QStringLiteral("/IO_DEF_TEST.MDB")))
        sql(data + QStringLiteral("/IO_DEF_TEST.MDB"),
        QStringLiteral("UPDATE MCU_HW_DEF SET MCU_TYP='%1'").arg(gMcuFamilyNames[size_t(family)]));
    bool keep = false, chosen = false;
    return Copy_Project_Files(project, 0, false, keep, chosen);
}

int16_t ProjectRig::updateProject(uint8_t mode, bool keepVersion)
{
    bool chosen = false;
    return Copy_Project_Files(project, mode, false, keepVersion, chosen);
}

void ProjectRig::writeText(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // Text is stored as code page 1252, and each line, the last included, ends in CR LF.
    for (const QString& l : lines)
        f.write(kiv::codepage::toCp1252(l) + "\r\n");
}

QStringList ProjectRig::readText(const QString& path)
{
    QStringList lines;
    // The reader's result is dropped; a failed read shows only in the lines the test compares.
    kiv::graph::readProjectTextFile(path, lines);
    return lines;
}

void ProjectRig::sql(const QString& dbPath, const QString& statement) { kivtest::execOnSqlite(dbPath, statement); }

QString ProjectRig::scalar(const QString& dbPath, const QString& query) { return kivtest::scalarOnSqlite(dbPath, query); }

QStringList ProjectRig::tree(const QString& folder) { return kivtest::filesBelow(folder); }

QStringList ProjectRig::boxes() const
{
    QStringList out;
    for (const auto& r : kivtest::promptHistory())
        out << r.title + QStringLiteral(": ") + r.text;
    return out;
}

} // namespace kivtest
