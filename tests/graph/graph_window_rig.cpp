/*
 * Prepares a whole project for the graph window tests: databases, library files, settings and
 * scripted answers to prompts. SetUp resets the shared globals, creates the two rigs, fills the
 * databases and wires the window last, with parts of its port redirected to members of the rig. A
 * test then calls show() and openByDialog(), moves the state timer on with tickUntil() and reads
 * the outcome from the databases or the recorded boxes. TearDown ends a remaining Eagle process,
 * removes the window before the rigs and resets the globals for the next test.
 */
#include "tests/graph/graph_window_rig.h"

#include "graph/eagle_session.h"
#include "graph/graph_globals.h"
#include "graph/controller/graph_window_api.h"
#include "graph/controller/graph_window_port.h"
#include "platform/eagle_host/process_alive.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "windows/main/wiring.h"
#include "shell/settings/instance_slots.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <csignal>

namespace kivtest {

namespace P = kiv::prompt;

namespace {

// Runs f with a query on a connection of its own. The counter gives each connection a new name, so
// calls cannot take over each other's connection. The inner block matters: the database and query
// objects must be gone before removeDatabase(), or Qt warns that the connection is still in use.
template <typename F>
void withDb(const QString& path, F f)
{
    static std::atomic<int> n{0};
    const QString name = QStringLiteral("graphwinrig_%1").arg(++n);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << path.toStdString();
        QSqlQuery q(db);
        f(q);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QString graphTestOutput()
{
    const QString folder = QDir(binDir() + "/../test-output").absolutePath();
    QDir().mkpath(folder);
    return folder;
}

void GraphWindowRig::SetUp()
{
    resetAllState();
    kivtest::profiles::language(2);
    INI_Write_Key("Eagle", "BuildToolWrapper", "");
    INI_Write_Key("Eagle", "BuildToolTimeout", "600");
    kiv::apislots::resetSlots();
    kiv::apislots::setOtherInstanceTest([] { return false; });
    kivtest::clearPromptHistory();
    // Queued answers are used up in the order of the boxes; once the queue is empty, each box gets
    // its default answer.
    P::setScriptedHandler([this](const P::Request& r) {
        if (answers.empty())
            return P::defaultAnswer(r);
        P::Answer a = answers.front();
        answers.pop_front();
        return a;
    });
    eagle = std::make_unique<EagleRig>();
    Manage_Api_Exe_Read();
    // gGraphBasePath is read at this point, so it has to be set by then.
    rig = std::make_unique<BuildRig>(gGraphBasePath, "Pump");
    fillGraphTables();

    QString err;
    // The database has to exist before the insert below can put its baud rate into it.
    ASSERT_TRUE(kiv::db::createCatalogueDatabase(canDp(), kiv::db::DbKind::CanDp, kiv::db::kCanDpTemplateVersion, err))
        << err.toStdString();
    sql(canDp(), "INSERT INTO CAN_BAUDRATE (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, Time_Segment2, "
                 "Comment, can_bus_id, gw_input, Clock_Source) VALUES ('125kBit', 1, 1, 4, 5, 2, '', 'CAN_BUS_0', 0, 0)");
    // Each row supplies the first six columns; comment, clock source and oscillator clock are the
    // same for all three.
    for (const char* row : {"'250kBit', 1, 1, 2, 5, 2", "'125kBit', 1, 1, 4, 5, 2", "'DEF-USER', 1, 2, 9, 6, 3"})
        sql(ioDef(), QString("INSERT INTO CAN_BAUDRATEN_DEF (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, "
                             "Time_Segment2, Comment, Clock_Source, Osc_Clk) VALUES (%1, '', 0, 0)")
                         .arg(row));
    sql(ioDef(), "UPDATE MCU_HW_DEF SET Project_Script_Text_Active = 0");
    // The pins the builds' graph code names.
    for (const char* row : {"'DI_1', 'PD_IN'", "'DO_1', 'PD_OUT'"})
        sql(ioDef(), QString("INSERT INTO PORT_PIN_DEF (Bezeichnung, direction) VALUES (%1)").arg(row));
    // The library of the program and of the project at one version, the data folder's databases
    // at the project's: the library check at opening has nothing to ask.
    for (const char* folder : {"src", "src12", "src12xeq"})
        writeAll(gGraphBasePath + "/_code/" + folder + "/version_lib.h", "#define Library_Version 14\r\n");
    writeAll(project() + "/src/version_lib.h", "#define Library_Version 14\r\n");
    QDir().mkpath(gDataPath);
    ASSERT_TRUE(kiv::db::createCatalogueDatabase(gDataPath + "/CAN_DP.mdb", kiv::db::DbKind::CanDp,
                                                 kiv::db::kCanDpTemplateVersion, err))
        << err.toStdString();
    // QFile::copy does not overwrite, so an old file would make it fail. The copy follows all
    // changes to ioDef(), which keeps both databases alike.
    QFile::remove(gDataPath + "/IO_DEF_Pump.MDB");
    ASSERT_TRUE(QFile::copy(ioDef(), gDataPath + "/IO_DEF_Pump.MDB"));
    gProjectPath = gGraphBasePath + "/projects";
    gMaxLastProjects = 10;
    gLastProjects = QStringList{QString()};

    kiv::wiring::wireGraphWindow();
    // The port is changed after the wiring, so that the wiring cannot replace these functions. The
    // file choice returns dialogAnswer as it is at the time of the call.
    kiv::graphwin::GraphWindowPort& p = kiv::graphwin::graphWindowPort();
    p.chooseSchematic = [this](const kiv::graphwin::SchematicChoice&) { return dialogAnswer; };
    p.showLog = [this](const QString& path) { shownLogs << path; };
    // The slots of editorShows are 0 for the database editor, 1 for the IO editor and 2 for the IO
    // list.
    p.showDbEdit = [this] { ++editorShows[0]; };
    p.showIoEdit = [this] { ++editorShows[1]; };
    p.showListeIO = [this] { ++editorShows[2]; };
    p.updateLastProjectsMenu = [] {};
    p.refreshMainCaption = [] {};
}

void GraphWindowRig::TearDown()
{
    // The test for a positive id is needed because kill() with 0 or a negative number signals
    // whole process groups.
    if (gEaglePID > 0 && kiv::eaglehost::processAlive(gEaglePID))
        ::kill(gEaglePID, SIGKILL);
    gEagleActive = 0;
    // The window is deleted while the rigs and their files are still there.
    if (frmGrafikprogrammierung* w = kiv::graphwin::graphWindowWidget()) {
        w->close();
        delete w;
    }
    QApplication::processEvents();
    kiv::graph::resetEagleSession();
    rig.reset();
    eagle.reset();
    kiv::apislots::setOtherInstanceTest(nullptr);
    kiv::apislots::resetSlots();
    P::clearScriptedHandler();
    resetAllState();
    gLngId = 0;
}

// Values are bound by position to the placeholders. The ASSERT leaves only the lambda, so after a
// failed prepare nothing is executed, yet withDb still closes the connection.
void GraphWindowRig::sql(const QString& db, const QString& statement, const QVariantList& values) const
{
    withDb(db, [&](QSqlQuery& q) {
        ASSERT_TRUE(q.prepare(statement)) << q.lastError().text().toStdString() << " " << statement.toStdString();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " " << statement.toStdString();
    });
}

QString GraphWindowRig::scalar(const QString& db, const QString& query) const
{
    QString value = "<none>";
    withDb(db, [&](QSqlQuery& q) {
        if (q.exec(query) && q.next())
            value = q.value(0).isNull() ? QString("<null>") : q.value(0).toString();
    });
    return value;
}

frmGrafikprogrammierung* GraphWindowRig::show()
{
    kiv::graphwin::showGraphWindow();
    frmGrafikprogrammierung* w = kiv::graphwin::graphWindowWidget();
    EXPECT_NE(w, nullptr);
    return w;
}

// The empty path makes OpenProject ask through chooseSchematic, which returns dialogAnswer; that
// is why it is set first.
int16_t GraphWindowRig::openByDialog(const QString& file)
{
    dialogAnswer = file;
    return kiv::graphwin::OpenProject(QString());
}

// Calls the timer's handler directly before each look at done(), so a test does not wait for the
// timer's own interval. Returns false if done() is still false after ms milliseconds.
bool GraphWindowRig::tickUntil(const std::function<bool()>& done, int ms)
{
    return QTest::qWaitFor(
        [&] {
            kiv::graphwin::graphWindow().tWatchStates_500ms_Timer();
            return done();
        },
        ms);
}

// One entry per recorded prompt in the order shown, as title: text; tests also print it when an
// opening fails.
QStringList GraphWindowRig::boxes() const
{
    QStringList out;
    for (const P::Request& r : kivtest::promptHistory())
        out << r.title + ": " + r.text;
    return out;
}

QStringList GraphWindowRig::boxTitles() const
{
    QStringList out;
    for (const P::Request& r : kivtest::promptHistory())
        out << r.title;
    return out;
}

} // namespace kivtest
