// The setup-databases window: its default folders, the check lists of the two data folders
// from the factory store, saving ticks, rebuilding the rows from the source folder, and the
// synchronisation that changes neither data folder when it fails.
#include "factorydb/znr/io_def_setup.h"
#include "windows/projects/folders/frm_setup_db.h"
#include "projects/folders/setup_db_form.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_general.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "tests/common/all_state.h"
#include "tests/common/project_templates.h"
#include "tests/common/test_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>

using kiv::setupdb::SetupDbForm;
namespace P = kiv::prompt;

namespace {

// Gives each test its own scratch share with a source folder and two data folders, plus an SQLite
// file that stands for the factory store. Prompts go to a scripted handler, so a test queues its
// answers before the click that raises them. Tests drive the form or the window and then compare
// three places: the folders on disk, the table read through a separate connection, and the
// recorded prompts.
class SetupDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        gErrorHandlersOn = true;
        share = dir.file("share");
        source = share + "/SW/Datenbanken/IO_DEF";
        kivData = share + "/Setup_V1.39/Dateien/KIV_Tevarin_Files/DATA_KIV";
        jqData = share + "/Setup_V1.39/Dateien/KIV_Tevarin_Files/DATA_JQ";
        // The source and both data folders exist from the start; tests about a missing folder
        // remove one or point the form elsewhere.
        for (const QString& f : {source, kivData, jqData})
            QDir().mkpath(f);
        factory = dir.file("factory.db");
        // DB_Name is unique, so a test that fills the table twice has to delete the old rows
        // first. The tests write a tick as -1 and its absence as 0.
        run("CREATE TABLE IO_DEF_Setup (DB_Name TEXT NOT NULL UNIQUE, Select_KIV INTEGER, Select_JQ INTEGER, "
            "Change_Date TEXT, Change_Info TEXT)");
        gWerksdatenbank_Path = "sqlite:" + factory;
        kivtest::clearPromptHistory();
        // Queued buttons are used up front to back, one per prompt, and an empty queue falls back
        // to the default answer. The lambda holds this, so TearDown has to clear the handler
        // before the fixture goes away.
        P::setScriptedHandler([this](const P::Request& r) {
            if (!answers.empty()) {
                P::Answer a;
                a.button = answers.front();
                answers.pop_front();
                return a;
            }
            return P::defaultAnswer(r);
        });
    }
    void TearDown() override
    {
        // The window is unloaded while the scripted handler is still set, so a prompt raised on
        // the way out cannot wait for a user.
        kiv::setupdb::unloadSetupDbWindow();
        // No event loop runs between tests, so objects marked with deleteLater stay alive until
        // their events are delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        P::clearScriptedHandler();
        kivtest::resetAllState();
    }
    // Executes one statement on a connection of its own, apart from the one the form uses. The
    // ASSERT leaves only this helper, not the calling test.
    void run(const QString& statement)
    {
        // The number keeps connection names unique across all tests of the process; adding a name
        // that is already in use would replace the earlier connection.
        static int n = 0;
        const QString name = QStringLiteral("setup_db_test_%1").arg(++n);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(factory);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        }
        // The inner block has ended, so the query and the database handle are gone; Qt warns that
        // a connection is still in use when it is removed before them.
        QSqlDatabase::removeDatabase(name);
    }
    // Reads back what is really stored, one "name kiv jq" string per row. SQLite's default order
    // compares bytes, so capital letters sort before small ones. A store that cannot be opened
    // gives an empty list.
    QStringList table()
    {
        static int n = 0;
        const QString name = QStringLiteral("setup_db_read_%1").arg(++n);
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(factory);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec("SELECT DB_Name, Select_KIV, Select_JQ FROM IO_DEF_Setup ORDER BY DB_Name");
                while (q.next())
                    out << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }
    // Each value is split at blanks and pasted into the SQL text, so names may hold neither blanks
    // nor quotes. "a.MDB -1 0" becomes VALUES ('a.MDB', -1, 0): ticked for DATA_KIV, not for
    // DATA_JQ.
    void rows(const QStringList& values) // "name kiv jq"
    {
        for (const QString& v : values) {
            const QStringList p = v.split(' ');
            run(QStringLiteral("INSERT INTO IO_DEF_Setup (DB_Name, Select_KIV, Select_JQ) VALUES ('%1', %2, %3)")
                    .arg(p[0], p[1], p[2]));
        }
    }
    // Creates the parent folders as needed and replaces the content of a file that already exists.
    void file(const QString& path, const QByteArray& bytes = "x")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Names and digests of everything below a folder, hidden files and sub-folders too.
    static QStringList contents(const QString& folder)
    {
        QStringList out;
        // The filter lists files alone, so an empty sub-folder leaves no trace in the result.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            out << QDir(folder).relativeFilePath(p) + " "
                       + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
        }
        // QDirIterator promises no order; without sorting, two snapshots of the same folder could
        // differ.
        out.sort();
        return out;
    }
    // Keeps the order of the list and marks a ticked entry with a trailing plus, so one comparison
    // checks both order and ticks.
    static QStringList names(const SetupDbForm& f)
    {
        QStringList out;
        for (const auto& e : f.list)
            out << e.name + (e.ticked ? "+" : "");
        return out;
    }
    // Prompts recorded since the history was last cleared, each as "title: text".
    QStringList boxes() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.title + ": " + r.text;
        return out;
    }

    kivtest::ScratchDir dir;
    QString share, source, kivData, jqData, factory;
    std::deque<int> answers;
};

} // namespace

// Three folders compete: setup_V0, Setup_V1.39 and Setup_V1.40. The first fails on the case of its
// name, and V1.39 comes before V1.40. The source path does not depend on a setup folder: it is the
// root plus a fixed tail, even for an empty root.
TEST_F(SetupDb, DefaultFoldersComeFromTheFirstSetupFolderOfTheShareRoot)
{
    QDir().mkpath(share + "/setup_V0/Dateien/KIV_Tevarin_Files/DATA_KIV"); // case differs
    QDir().mkpath(share + "/Setup_V1.40/Dateien/KIV_Tevarin_Files/DATA_KIV");
    const auto d = kiv::setupdb::defaultSetupFolders(share);
    EXPECT_EQ(d.source, source);
    EXPECT_EQ(d.kiv, kivData);
    EXPECT_EQ(d.jq, jqData);
    const auto none = kiv::setupdb::defaultSetupFolders(dir.file("nowhere"));
    EXPECT_EQ(none.kiv, "");
    EXPECT_EQ(none.jq, "");
    EXPECT_EQ(kiv::setupdb::defaultSetupFolders("").source, "/SW/Datenbanken/IO_DEF");
}

// With the only setup folder removed, the path in the message is empty, which is why the text ends
// right after the line break. The sync button has to be usable again after the refusal.
TEST_F(SetupDb, WithoutASetupFolderTheBoxesStayEmptyAndSyncIsRefused)
{
    QDir(share + "/Setup_V1.39").removeRecursively();
    SetupDbForm f;
    f.Form_Load(share);
    EXPECT_EQ(f.tbPathSetupKIV, "");
    f.cdSyncSetup_Click();
    EXPECT_EQ(boxes(), QStringList{"cdSyncSetup: Verzeichnis nicht gefunden:\r\n"});
    EXPECT_TRUE(f.syncEnabled);
}

// Ticked rows form the first group and unticked ones the second, each sorted by name. Mode 0 reads
// Select_KIV and mode 1 Select_JQ, so c.MDB is ticked in both, d.MDB in neither, and a.MDB and
// b.MDB change places.
TEST_F(SetupDb, TickedRowsComeFirstAndEachModeShowsItsColumn)
{
    rows({"a.MDB -1 0", "b.MDB 0 -1", "c.MDB -1 -1", "d.MDB 0 0"});
    SetupDbForm f;
    f.Form_Load(share);
    EXPECT_EQ(names(f), (QStringList{"a.MDB+", "c.MDB+", "b.MDB", "d.MDB"}));
    f.opMode_Click(1);
    EXPECT_EQ(names(f), (QStringList{"b.MDB+", "c.MDB+", "a.MDB", "d.MDB"}));
}

TEST_F(SetupDb, TicksAreSavedOnRequestAndSurviveAModeSwitch)
{
    rows({"a.MDB 0 0", "b.MDB 0 0"});
    SetupDbForm f;
    f.Form_Load(share);
    f.List1_ItemCheck(1, true); // b for DATA_KIV
    EXPECT_TRUE(f.unsaved);
    // Going to the other mode and back refills the list twice. The tick has to come from the rows
    // in memory, as the table still says 0, and the refill also moves b.MDB to the top.
    f.opMode_Click(1);
    f.opMode_Click(0);
    EXPECT_EQ(names(f), (QStringList{"b.MDB+", "a.MDB"})) << "the unsaved tick is still shown";
    f.cdSave_Click();
    EXPECT_FALSE(f.unsaved);
    EXPECT_EQ(table(), (QStringList{"a.MDB 0 0", "b.MDB -1 0"}));
}

// The source folder holds a.MDB, b.mdb, c.MDB and notes.txt. The extension is matched without
// regard to case, so b.mdb becomes a row and notes.txt does not. x.MDB and y.MDB are both missing
// there, but only x.MDB carries a tick, for DATA_JQ, and is named in the question.
TEST_F(SetupDb, RebuildAsksForMissingTickedFilesAndDropsUntickedOnesSilently)
{
    rows({"a.MDB -1 0", "x.MDB 0 -1", "y.MDB 0 0"});
    for (const char* n : {"a.MDB", "b.mdb", "c.MDB", "notes.txt"})
        file(source + "/" + n);
    SetupDbForm f;
    f.Form_Load(share);
    answers = {P::No};
    f.cdUpdate_Click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0], "cdUpdate: Die Datenbanken x.MDB wurden unter\r\n" + source
                              + "\r\n nicht gefunden und werden aus der Datenbank entfernt. Fortfahren?");
    EXPECT_EQ(table().size(), 3) << "No changes nothing";
    answers = {P::Yes};
    f.cdUpdate_Click();
    // The tick of a.MDB survives the rebuild, the new files start unticked, and x.MDB and y.MDB
    // are gone.
    EXPECT_EQ(table(), (QStringList{"a.MDB -1 0", "b.mdb 0 0", "c.MDB 0 0"}));
    EXPECT_EQ(names(f), (QStringList{"a.MDB+", "b.mdb", "c.MDB"}));
    EXPECT_TRUE(f.updateEnabled);
}

// The path is typed with blanks around it; the message shows it trimmed.
TEST_F(SetupDb, RebuildWithAMissingSourceFolderSaysSo)
{
    SetupDbForm f;
    f.Form_Load(share);
    f.tbPath = "  " + dir.file("none") + " ";
    f.cdUpdate_Click();
    EXPECT_EQ(boxes(), QStringList{"cdUpdate_Click: Pfad nicht gefunden: \r\n" + dir.file("none")});
}

// DATA_KIV should end with a.MDB and c.MDB, DATA_JQ with b.MDB and c.MDB. Visible files without a
// tick have to go: old.MDB from the first folder, the stale a.MDB from the second. d.MDB is ticked
// for neither and is not copied.
TEST_F(SetupDb, SyncCopiesExactlyTheTickedFilesAndKeepsHiddenFilesAndFolders)
{
    rows({"a.MDB -1 0", "b.MDB 0 -1", "c.MDB -1 -1", "d.MDB 0 0"});
    for (const char* n : {"a.MDB", "b.MDB", "c.MDB", "d.MDB"})
        file(source + "/" + n, QByteArray("new ") + n);
    file(kivData + "/old.MDB");
    file(kivData + "/.hidden");
    file(kivData + "/sub/kept.txt");
    file(jqData + "/a.MDB", "stale");
    SetupDbForm f;
    f.Form_Load(share);
    answers = {P::Yes};
    f.cdSyncSetup_Click();
    EXPECT_EQ(boxes().last(), "cdSyncSetup: Datenbanken wurden erfolgreich kopiert!");
    // Hidden entries and folders are listed too, because .hidden and sub have to outlive the
    // exchange of the visible files.
    QStringList kivNames = QDir(kivData).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    kivNames.sort();
    EXPECT_EQ(kivNames, (QStringList{".hidden", "a.MDB", "c.MDB", "sub"}));
    EXPECT_EQ(QDir(jqData).entryList(QDir::Files), (QStringList{"b.MDB", "c.MDB"}));
    // The parent folder may hold the two data folders and nothing else; a working folder left
    // beside them would show up here.
    EXPECT_EQ(QDir(share + "/Setup_V1.39/Dateien/KIV_Tevarin_Files").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"DATA_JQ", "DATA_KIV"}))
        << "no temporary folder left";
}

TEST_F(SetupDb, SyncUsesTheTicksInMemoryWhileTheTableKeepsTheSavedOnes)
{
    rows({"a.MDB 0 0"});
    file(source + "/a.MDB");
    SetupDbForm f;
    f.Form_Load(share);
    f.List1_ItemCheck(0, true);
    answers = {P::Yes, P::Yes}; // unsaved changes, then the warning
    // This prompt comes first and bears the title cdUpdate_Click, although the sync button raised
    // it.
    f.cdSyncSetup_Click();
    EXPECT_EQ(boxes()[0], QString::fromUtf8("cdUpdate_Click: Änderungen noch nicht gespeichert. Trotzdem fortfahren?"));
    // The file arrives although the table still holds 0 for it, so the copy follows the tick in
    // memory and does not save it.
    EXPECT_EQ(QDir(kivData).entryList(QDir::Files), QStringList{"a.MDB"});
    EXPECT_EQ(table(), QStringList{"a.MDB 0 0"});
}

// Runs one sync per case, each broken at another step, and requires both data folders to hold the
// same names and bytes as before, with no working folder left. The first case removes a source
// file; the others make a chosen copy or rename report failure.
TEST_F(SetupDb, AFailingSyncChangesNeitherDataFolder)
{
    // failCopy and failRename give the number of the call that fails, counted from 1. The counters
    // are raised before the comparison, so 0 matches no call and switches the failure off.
    struct C { const char* what; int failCopy; int failRename; bool removeSource; };
    // The ticks ask for four copies, a.MDB and b.MDB for DATA_KIV and a.MDB and c.MDB for DATA_JQ,
    // so failing the third leaves work half done. Three old files lie in the folders; the second
    // rename fails early in the exchange, the sixth late.
    const C cases[] = {
        {"missing source", 0, 0, true},
        {"copy failing half-way", 3, 0, false},
        {"old files not movable", 0, 2, false},
        {"new files not movable", 0, 6, false},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        kivtest::resetAllState();
        // The store path is set again after the reset, as in SetUp.
        gWerksdatenbank_Path = "sqlite:" + factory;
        // The rows of the case before would clash with the unique DB_Name.
        run("DELETE FROM IO_DEF_Setup");
        rows({"a.MDB -1 -1", "b.MDB -1 0", "c.MDB 0 -1"});
        for (const char* n : {"a.MDB", "b.MDB", "c.MDB"})
            file(source + "/" + n, QByteArray("new ") + n);
        // c.MDB is ticked for DATA_JQ alone. Every file for DATA_KIV is present, and that folder
        // still has to stay as it was.
        if (c.removeSource)
            QFile::remove(source + "/c.MDB");
        file(kivData + "/old1.MDB", "old kiv");
        file(kivData + "/old2.MDB", "old kiv 2");
        file(jqData + "/old.MDB", "old jq");
        // Taken after the old files are written and before the sync, so this is the state a
        // failure has to leave behind.
        const QStringList kivBefore = contents(kivData), jqBefore = contents(jqData);
        int copies = 0, renames = 0;
        kiv::setupdb::SetupFilePort ops = kiv::setupdb::fileSystemSetupOps();
        // The real function is kept first, since the replacement passes its calls on to it.
        const auto copy = ops.copyFile;
        ops.copyFile = [&](const QString& a, const QString& b) { return ++copies == c.failCopy ? false : copy(a, b); };
        const auto rename = ops.renameFile;
        // Just one call fails; later ones reach the real rename, so files already moved can be
        // moved back.
        ops.renameFile = [&](const QString& a, const QString& b) { return ++renames == c.failRename ? false : rename(a, b); };
        kiv::setupdb::setSetupFilePort(ops);
        SetupDbForm f;
        f.Form_Load(share);
        // Drops prompts raised while loading, so the last box belongs to the sync.
        kivtest::clearPromptHistory();
        answers = {P::Yes};
        f.cdSyncSetup_Click();
        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_TRUE(boxes().last().startsWith("cdSyncSetup_Click: ERROR: \"")) << boxes().last().toStdString();
        EXPECT_EQ(contents(kivData), kivBefore);
        EXPECT_EQ(contents(jqData), jqBefore);
        EXPECT_EQ(QDir(share + "/Setup_V1.39/Dateien/KIV_Tevarin_Files").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
        // The replaced functions refer to counters and copies local to this pass, so they must not
        // stay installed beyond it.
        kiv::setupdb::setSetupFilePort(kiv::setupdb::fileSystemSetupOps());
        // Empties both data folders for the next case, which writes its own old files and the
        // source files again.
        QDir(kivData).removeRecursively();
        QDir(jqData).removeRecursively();
        QDir().mkpath(kivData);
        QDir().mkpath(jqData);
    }
}

// Two kinds of unusable store: a path with no database behind it, then the real file under an
// exclusive lock. In both, what the user sees must stay as it was and not turn into an empty list.
TEST_F(SetupDb, AMissingOrLockedFactoryStoreLeavesListAndRowsAlone)
{
    rows({"a.MDB -1 0"});
    SetupDbForm f;
    f.Form_Load(share);
    ASSERT_EQ(names(f), QStringList{"a.MDB+"});
    f.List1_ItemCheck(0, false);
    gWerksdatenbank_Path = "sqlite:" + dir.file("missing.db");
    // Saving fails, and the mode switches then refill from a store that cannot be read. The
    // removed tick, the row's Changed mark and the unsaved flag all remain, so the change is not
    // lost.
    f.cdSave_Click();
    f.opMode_Click(1);
    f.opMode_Click(0);
    EXPECT_EQ(names(f), QStringList{"a.MDB"});
    EXPECT_EQ(f.rows.size(), 1u);
    EXPECT_EQ(f.rows[0].Changed, -1);
    EXPECT_TRUE(f.unsaved);
    // a store another program holds exclusively
    gWerksdatenbank_Path = "sqlite:" + factory;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup_db_lock");
        db.setDatabaseName(factory);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // With SQLite's default journal, an exclusive transaction keeps other connections from
        // reading as well as from writing.
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
        ASSERT_TRUE(q.exec("UPDATE IO_DEF_Setup SET Select_JQ = 1"));
        SetupDbForm g;
        // The state is copied from f, because a fresh Form_Load would have to read the locked
        // store.
        g.rows = f.rows;
        g.count = f.count;
        g.list = f.list;
        g.fillList();
        EXPECT_EQ(names(g), QStringList{"a.MDB"});
        EXPECT_EQ(g.rows.size(), 1u);
        q.exec("ROLLBACK");
    }
    QSqlDatabase::removeDatabase("setup_db_lock");
    // Neither the tick removed in f nor the rolled-back update reached the file.
    EXPECT_EQ(table(), QStringList{"a.MDB -1 0"});
}

// Runs the same rules through the real widgets: a changed check state has to reach the form behind
// the window, and closing has to ask while that change is unsaved.
TEST_F(SetupDb, TheWindowShowsTheListAndAsksBeforeClosingWithUnsavedTicks)
{
    rows({"a.MDB -1 0", "b.MDB 0 0"});
    gProductShareRoot = share;
    kiv::setupdb::showSetupDbWindow();
    frmSetupDB* w = kiv::setupdb::setupDbWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Setup Datenbanken");
    EXPECT_EQ(w->tbPathSetupKIV->text(), kivData);
    ASSERT_EQ(w->List1->count(), 2);
    EXPECT_EQ(w->List1->item(0)->checkState(), Qt::Checked);
    w->List1->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w->form().unsaved);
    const QString folder = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + "/frmSetupDB.png"));
    std::printf("screenshot: %s\n", qPrintable(folder + "/frmSetupDB.png"));
    // The answer queue is empty, so the default answer applies, which is No here.
    w->close();
    EXPECT_TRUE(kiv::setupdb::setupDbWindow()) << "No keeps it open";
    QTest::mouseClick(w->cdSave, Qt::LeftButton);
    EXPECT_EQ(table(), (QStringList{"a.MDB -1 0", "b.MDB -1 0"}));
    // Saving cleared the unsaved state, so this close goes through without a queued answer; the
    // window object goes once its deferred delete is delivered.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kiv::setupdb::setupDbWindow());
}
