// The graphical-programming window offscreen on a fixture project: opening through the
// dialog, the schematic's name, the EAGLE choice, Access databases converted, database and
// symbol-file faults, builds with
// the stand-in EAGLE and tool chain, the buses, the info panel and closing while EAGLE refuses.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "graph/toolchain/watch_eagle.h"
#include "graph/eagle_session.h"
#include "graph/graph_globals.h"
#include "graph/controller/graph_window_api.h"
#include "platform/codepage/codepage.h"
#include "platform/eagle_host/process_alive.h"
#include "production/production_log.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_connection.h"
#include "projectdb/dbaccess/jet_reader.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/project_db.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/graph/graph_window_rig.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <map>

namespace P = kiv::prompt;
using kiv::graphwin::graphWindow;
using kiv::graphwin::StatusColour;
using kivtest::readAll;
using kivtest::writeAll;

namespace {

const QByteArray kGraphCode = "// generated\r\nvoid graphcode(void)\r\n{\r\n// B1\r\nx;\r\ny;\r\nDIGIN(DI_1, 0);\r\n"
                              "DIGOUT(DO_1, 1);\r\n}\r\n";

QStringList s0Texts(const QString& path) { return kivtest::s0RecordTexts(path); }

bool anyStartsWith(const QStringList& list, const QString& prefix)
{
    for (const QString& s : list)
        if (s.startsWith(prefix))
            return true;
    return false;
}

bool anyContains(const QStringList& list, const QString& part)
{
    for (const QString& s : list)
        if (s.contains(part))
            return true;
    return false;
}

const QStringList kSym = {"FormatVersion=5.0 // Do not edit!", "Title=\"pump\"", "", "{SEND}", "", "[Status]",
                          "ID=123h", "DLC=8", "CycleTime=20", "Var=Speed unsigned 0,16", "", "[Level]", "ID=124h",
                          "DLC=8", "CycleTime=50", "Var=Tank unsigned 0,8"};

void writeLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += kiv::codepage::toCp1252(l + "\r\n");
    writeAll(path, bytes);
}

class GraphWindow : public kivtest::GraphWindowRig {
protected:
    // EAGLE started from the window; its code generation (F12) hands the code and finished.txt over.
    void startEagleF12Build(frmGrafikprogrammierung* w)
    {
        writeAll(eagle->file("graph_code.c"), kGraphCode);
        writeAll(eagle->file("finished.txt"), "DRAWING=4711-01\r\nSWVERSION=V2.10\r\nMODULENAME=Pump\r\n");
        eagle->setScenario("copy:src/graph_code.c=" + eagle->file("graph_code.c") + ",copy:finished.txt="
                           + eagle->file("finished.txt"));
        w->cbEagle_Start->click();
        ASSERT_NE(gEagleActive, 0) << boxes().join('\n').toStdString();
        ASSERT_TRUE(eagle->waitForLog("copied finished.txt"));
    }
};

} // namespace

TEST_F(GraphWindow, OpensTheFixtureProjectAndShowsItsState)
{
    frmGrafikprogrammierung* w = show();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gGraphWindowOpen, 1);
    EXPECT_FALSE(w->cbEagle_Start->isEnabled());
    EXPECT_TRUE(w->cbOpenProject->isVisibleTo(w));
    kiv::production::resetProductionLog();

    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    EXPECT_TRUE(kiv::graphwin::projectOpen());
    EXPECT_EQ(w->lProject->text(), "Pump");
    EXPECT_TRUE(w->lStatusDisplay->text().contains(LNG_Get_Text(1059))) << w->lStatusDisplay->text().toStdString();
    EXPECT_FALSE(w->lStatusDisplay2->isVisibleTo(w));
    for (QWidget* c : {static_cast<QWidget*>(w->cbEagle_Start), static_cast<QWidget*>(w->cbClose),
                       static_cast<QWidget*>(w->cdDB_Edit), static_cast<QWidget*>(w->cdIO_Edit),
                       static_cast<QWidget*>(w->cbListeIO), static_cast<QWidget*>(w->cbShowLog),
                       static_cast<QWidget*>(w->cbbCanbaudrate)})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w->cb_close_eagle->isEnabled());
    EXPECT_FALSE(w->cbOpenProject->isVisibleTo(w));
    EXPECT_TRUE(w->cb_update_project->isVisibleTo(w));
    EXPECT_EQ(w->cb_update_project->geometry(), w->cbOpenProject->geometry());
    EXPECT_EQ(w->cb_Save_Project->geometry(), w->cbNewProject->geometry());
    // graph_code.c is there (the rig's): compiling is possible
    EXPECT_TRUE(w->cdCompile->isEnabled());

    for (const char* f : {"can_db_tables.c", "can_db_tables.h", "os_io_tables.c", "os_io_tables.h", "modulhardwarecode.c"}) {
        const QByteArray text = readAll(project() + "/src/" + f);
        EXPECT_NE(text, "int x;\r\n") << f;
        EXPECT_NE(text, "<missing>") << f;
    }
    EXPECT_EQ(gLastProjects.value(0), project() + "/Pump.sch");
    EXPECT_EQ(INI_Read_Key("Eagle", "LastProjects0", ""), project() + "/Pump.sch");

    const auto& rows = kivtest::loggedStatusRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().rec.log_title, "Projekt geladen: Pump");
    EXPECT_EQ(rows.back().rec.log_text, "Pfad: " + project());
    EXPECT_EQ(rows.back().rec.log_type, 80);

    // the editor buttons open the editors
    w->cdDB_Edit->click();
    w->cdIO_Edit->click();
    w->cbListeIO->click();
    EXPECT_EQ(editorShows[0], 1);
    EXPECT_EQ(editorShows[1], 1);
    EXPECT_EQ(editorShows[2], 1);

    // a second opening keeps the recent list as it is
    gLastProjects = {"other/X.sch", project() + "/Pump.sch"};
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
    EXPECT_EQ(gLastProjects, (QStringList{project() + "/Pump.sch", "other/X.sch"}));

    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(kivtest::graphTestOutput() + "/frmGrafikprogrammierung.png"));

    // cancelling the dialog leaves no project open
    dialogAnswer.reset();
    EXPECT_EQ(kiv::graphwin::OpenProject(QString()), kiv::graphwin::kStopped);
    EXPECT_FALSE(gProjectOpen);
    EXPECT_TRUE(w->lProject->text().isEmpty());
    EXPECT_TRUE(w->cbOpenProject->isVisibleTo(w));
}

TEST_F(GraphWindow, SchematicNameFollowsTheFolder)
{
    show();
    struct Case {
        const char* file;
        std::vector<int> answers;
        bool existingTarget;
        int16_t result;
        bool asked;
        QStringList filesAfter;
    };
    const Case cases[] = {
        {"Pump.SCH", {}, false, kiv::graphwin::kOpened, false, {"Pump.SCH"}},
        {"Pump2.sch", {P::No}, false, kiv::graphwin::kStopped, true, {"Pump2.sch"}},
        {"Pump2.sch", {P::Yes, P::No}, true, kiv::graphwin::kStopped, true, {"Pump.sch", "Pump2.sch"}},
        {"Pump2.sch", {P::Yes}, false, kiv::graphwin::kOpened, true, {"Pump.sch"}},
    };
    const QByteArray sch = readAll(project() + "/Pump.sch");
    for (const Case& c : cases) {
        for (const QString& f : QDir(project()).entryList({"*.sch", "*.SCH"}, QDir::Files))
            QFile::remove(project() + "/" + f);
        writeAll(project() + "/" + c.file, sch);
        if (c.existingTarget)
            writeAll(project() + "/Pump.sch", "old");
        kivtest::clearPromptHistory();
        answers.clear();
        for (int a : c.answers)
            answer(a);
        EXPECT_EQ(openByDialog(project() + "/" + c.file), c.result) << c.file;
        EXPECT_EQ(anyContains(boxes(), LNG_Get_Text(1115)), c.asked) << c.file;
        QStringList files = QDir(project()).entryList({"*.sch", "*.SCH"}, QDir::Files, QDir::Name);
        EXPECT_EQ(files, c.filesAfter) << c.file;
        if (c.existingTarget) {
            EXPECT_EQ(readAll(project() + "/Pump.sch"), "old");
        }
    }
}

TEST_F(GraphWindow, EagleInstallationMatchesTheSchematic)
{
    show();
    writeAll(project() + "/Pump.sch", "<?xml version=\"1.0\"?>\n<eagle version=\"6.5.0\">\n</eagle>\n");
    struct Case {
        std::vector<std::pair<int, int>> installs;
        int16_t chosen; // -1: unchanged
    };
    const Case cases[] = {
        {{{6, 4}, {6, 5}, {7, 2}}, 1},
        {{{6, 3}, {7, 2}}, 0},
        {{{5, 1}, {7, 2}}, -1},
    };
    for (const Case& c : cases) {
        gEagleInstallations.clear();
        for (auto [major, minor] : c.installs) {
            EAGLE_VERSION_STR e;
            e.Version = int16_t(major);
            e.SubVersion = int16_t(minor);
            e.Version_Text = QString("EAGLE %1.%2").arg(major).arg(minor);
            e.Path = eagle->file(QString("opt/eagle-%1.%2/bin/eagle").arg(major).arg(minor));
            gEagleInstallations.push_back(e);
        }
        gEagleInstallCount = int16_t(gEagleInstallations.size());
        gEagleInstallIndex = 1;
        gEaglePath = gEagleInstallations[1].Path;
        graphWindow().Set_Eagle_Combo_Index(1);
        ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
        const int expected = c.chosen < 0 ? 1 : c.chosen;
        EXPECT_EQ(gEagleInstallIndex, expected);
        EXPECT_EQ(gEaglePath, gEagleInstallations[size_t(expected)].Path);
        EXPECT_EQ(INI_Read_Key("Eagle", "EaglePath", ""), gEaglePath);
        EXPECT_EQ(graphWindow().state().eagleIndex, expected);
    }
}

TEST_F(GraphWindow, DatabaseFaultsStopTheOpening)
{
    frmGrafikprogrammierung* w = show();
    // module type missing from the list and not created: silent
    gProduct_List.clear();
    gProduct_Count = 0;
    gDataPath = eagle->file("nodata");
    answer(P::Cancel);
    EXPECT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kStopped);
    EXPECT_FALSE(anyContains(boxes(), LNG_Get_Text(1062)));
    EXPECT_FALSE(gProjectOpen);
    EXPECT_TRUE(w->lProject->text().isEmpty());

    // an unreadable database: message 1062, nothing open
    PRODUCT_STR product;
    product.Product_Name = "Pump";
    product.File_Name = "IO_DEF_Pump.MDB";
    gProduct_List = {product};
    gProduct_Count = 1;
    writeAll(ioDef(), "this is no database");
    kivtest::clearPromptHistory();
    EXPECT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kFailed);
    EXPECT_TRUE(anyStartsWith(boxes(), "OpenProject: " + LNG_Get_Text(1062))) << boxes().join('\n').toStdString();
    EXPECT_FALSE(gProjectOpen);
    EXPECT_TRUE(w->lProject->text().isEmpty());
}

namespace {

// The Jet reader's place taken by one that serves each Access file from a SQLite file of the
// same name in another folder: its tables, column types, defaults and rows.
class JetFromSqlite : public kiv::db::JetReader {
public:
    explicit JetFromSqlite(QString folder) : m_folder(std::move(folder)) {}
    mutable QStringList reads;
    bool available(QString&) const override { return true; }
    bool readAll(const QString& path, std::vector<kiv::db::JetTable>& tables, QString& error) const override
    {
        reads << QFileInfo(path).fileName();
        const QString source = m_folder + "/" + QFileInfo(path).fileName();
        const QString name = "jet_from_sqlite_" + QString::number(reads.size());
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(source);
            ok = QFileInfo(source).isFile() && db.open();
            QSqlQuery q(db);
            for (const QString& t : ok ? db.tables() : QStringList()) {
                kiv::db::JetTable table{t, {}, {}};
                q.exec("PRAGMA table_info(\"" + t + "\")");
                while (q.next()) {
                    const QString type = q.value(2).toString().toUpper();
                    QVariant def = q.value(4);
                    if (!def.isNull())
                        def = def.toString().remove(u'\'');
                    table.columns.push_back({q.value(1).toString(),
                                             type == "INTEGER" ? "Long Integer" : type == "REAL" ? "Double" : "Memo/Hyperlink",
                                             def});
                }
                q.exec("SELECT * FROM \"" + t + "\"");
                while (q.next()) {
                    QVariantList row;
                    for (size_t i = 0; i < table.columns.size(); ++i)
                        row << q.value(int(i));
                    table.rows.push_back(row);
                }
                tables.push_back(std::move(table));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (!ok)
            error = source + ": cannot be read";
        return ok;
    }

private:
    QString m_folder;
};

// A file that starts as an Access file does.
QByteArray jetStub()
{
    QByteArray head(4096, '\0');
    head.replace(4, 15, "Standard Jet DB");
    return head;
}

} // namespace

// A project whose databases are Access files: the opening offers the conversion; Yes writes
// both as SQLite, keeps the originals as .mdb.bak and the project saves again; No opens it
// read-only and leaves the files as they were.
class GraphWindowAccess : public GraphWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(GraphWindowAccess, DatabasesAreOfferedForConversion)
{
    const bool yes = GetParam();
    struct ReaderBack {
        ~ReaderBack() { kiv::db::setJetReader(nullptr); }
    } readerBack;
    {
        show();
        const QString sqliteCopies = eagle->file(yes ? "sqlite_yes" : "sqlite_no");
        QDir().mkpath(sqliteCopies);
        for (const QString& db : {ioDef(), canDp()}) {
            QFile::remove(sqliteCopies + "/" + QFileInfo(db).fileName());
            ASSERT_TRUE(QFile::copy(db, sqliteCopies + "/" + QFileInfo(db).fileName()));
            writeAll(db, jetStub());
        }
        auto reader = std::make_shared<JetFromSqlite>(sqliteCopies);
        kiv::db::setJetReader(reader);
        kivtest::clearPromptHistory();
        answer(yes ? P::Yes : P::No);
        EXPECT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_EQ(boxes()[0], "OpenProject: The databases of this project are Access files and can only be read:\r\n\r\n"
                              "CAN_DP.mdb\r\nIO_DEF_Pump.MDB\r\n\r\n"
                              "Convert them to the program's database format now? The originals are kept beside them "
                              "as .mdb.bak.");
        EXPECT_EQ(gMCU_HW_DEF.HW_CAN_Mask, scalar(sqliteCopies + "/IO_DEF_Pump.MDB", "SELECT HW_CAN_Mask FROM MCU_HW_DEF"));
        for (const QString& db : {ioDef(), canDp()}) {
            const QString bak = project() + "/" + QFileInfo(db).completeBaseName() + ".mdb.bak";
            EXPECT_EQ(kiv::db::fileKind(db), yes ? kiv::db::FileKind::Sqlite : kiv::db::FileKind::Jet);
            EXPECT_EQ(QFileInfo::exists(bak), yes) << bak.toStdString();
            EXPECT_EQ(readAll(yes ? bak : db), jetStub());
        }
        // Saving the module description: refused on the Access file, done on the converted one.
        kivtest::clearPromptHistory();
        ASSERT_EQ(DB_ADO_Open_CANDP_IODEF(project()), 0);
        gMCU_HW_DEF.Project_User_Text = "saved after the opening";
        EXPECT_EQ(DB_ADO_Save_MCU_HW_def(), yes ? 0 : 3);
        DB_ADO_Close_CANDP_IODEF();
        if (yes) {
            EXPECT_EQ(scalar(ioDef(), "SELECT Project_User_Text FROM MCU_HW_DEF"), "saved after the opening");
            EXPECT_EQ(scalar(canDp(), "SELECT COUNT(*) FROM CAN_DP"),
                      scalar(sqliteCopies + "/CAN_DP.mdb", "SELECT COUNT(*) FROM CAN_DP"));
            // Converted files are not offered again.
            kivtest::clearPromptHistory();
            EXPECT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
            EXPECT_FALSE(anyContains(boxes(), "Access files")) << boxes().join('\n').toStdString();
        } else {
            EXPECT_EQ(readAll(ioDef()), jetStub()) << "the refused save left the Access file as it was";
            for (const QString& db : {ioDef(), canDp()}) {
                QFile::remove(db);
                ASSERT_TRUE(QFile::copy(sqliteCopies + "/" + QFileInfo(db).fileName(), db));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, GraphWindowAccess, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Yes" : "No"); });

TEST_F(GraphWindow, SymbolFileIsImportedWhenChanged)
{
    frmGrafikprogrammierung* w = show();
    const QString sym = project() + "/Pump.sym";
    writeLines(sym, kSym);
    const QString date = QFileInfo(sym).lastModified().toString("yyyy-MM-ddTHH:mm:ss");

    // stored date equal: no question
    sql(canDp(), "UPDATE DB_DATA SET Sym_ChangeDate = ?", {date});
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
    EXPECT_FALSE(anyStartsWith(boxes(), "CAN-DP Import"));
    EXPECT_TRUE(w->lStatusDisplay->text().contains(LNG_Get_Text(1065)));
    EXPECT_EQ(gCAN_Block_Count, 0);

    // a changed date: the question; "Yes" imports and stores
    sql(canDp(), "UPDATE DB_DATA SET Sym_ChangeDate = '2001-01-01T00:00:00'");
    kivtest::clearPromptHistory();
    answer(1, false);
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
    EXPECT_TRUE(anyStartsWith(boxes(), "CAN-DP Import")) << boxes().join('\n').toStdString();
    EXPECT_EQ(gCAN_Block_Count, 2);
    EXPECT_EQ(scalar(canDp(), "SELECT COUNT(*) FROM CAN_BLOCK"), "2");
    EXPECT_EQ(scalar(canDp(), "SELECT Sym_ChangeDate FROM DB_DATA"), date);
    EXPECT_TRUE(w->lStatusDisplay->text().contains(LNG_Get_Text(1058) + "Pump" + LNG_Get_Text(1066) + " Format: 5.0"))
        << w->lStatusDisplay->text().toStdString();

    // an empty date asks; "No" keeps the database's tables
    sql(canDp(), "UPDATE DB_DATA SET Sym_ChangeDate = ''");
    kivtest::clearPromptHistory();
    answer(2, false);
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
    EXPECT_TRUE(anyStartsWith(boxes(), "CAN-DP Import"));
    EXPECT_TRUE(w->lStatusDisplay->text().contains(LNG_Get_Text(1107)));

    // the save fails half-way: database and tables unchanged, the project opens all the same
    sql(canDp(), "CREATE TRIGGER refuse BEFORE INSERT ON CAN_BLOCK BEGIN SELECT RAISE(ABORT, 'refused'); END");
    writeLines(sym, kSym.mid(0, 10));
    sql(canDp(), "UPDATE DB_DATA SET Sym_ChangeDate = ''");
    const QByteArray before = readAll(canDp());
    kivtest::clearPromptHistory();
    answer(1, false);
    EXPECT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
    EXPECT_EQ(readAll(canDp()), before);
    EXPECT_EQ(gCAN_Block_Count, 2);
    EXPECT_TRUE(gProjectOpen);
    EXPECT_TRUE(w->lStatusDisplay->text().contains(LNG_Get_Text(1107)));
}

// Opening stops where the editors' check and close stop: a check that fails writes none of
// the five sources and says so. A symbol file whose multiplexed pages all carry one signal
// (as other tools write it) passes and is written.
TEST_F(GraphWindow, AFailingCheckWritesNoSourcesAndAPageSharedSignalPasses)
{
    frmGrafikprogrammierung* w = show();
    const QString sym = project() + "/Pump.sym";
    const QStringList files{"can_db_tables.c", "can_db_tables.h", "os_io_tables.c", "os_io_tables.h", "modulhardwarecode.c"};
    writeLines(sym, {"FormatVersion=5.0 // Do not edit!", "", "{SEND}", "", "[Status]", "ID=123h", "DLC=8",
                     "Var=Speed unsigned 0,16", "", "[Level]", "ID=124h", "DLC=8", "Var=Speed unsigned 0,8"});
    std::map<QString, QByteArray> before;
    for (const QString& f : files)
        before[f] = readAll(project() + "/src/" + f);
    answer(1, false);
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    ASSERT_EQ(gCAN_DP_Count, 2);
    const QString status = w->lStatusDisplay->text();
    EXPECT_GE(status.indexOf(LNG_Get_Text(1081)), 0) << status.toStdString();
    EXPECT_GT(status.indexOf(LNG_Get_Text(4107)), status.indexOf(LNG_Get_Text(1081))) << status.toStdString();
    for (const QString& f : files)
        EXPECT_EQ(readAll(project() + "/src/" + f), before[f]) << f.toStdString();

    writeLines(sym, {"FormatVersion=5.0 // Do not edit!", "", "{SEND}", "", "[Msg]", "ID=123h", "DLC=8",
                     "Mux=\"Sel\" 0,4 1h", "Var=Shared unsigned 8,8", "", "[Msg]", "DLC=8", "Mux=\"Sel\" 0,4 2h",
                     "Var=Shared unsigned 8,8", "", "[Msg]", "DLC=8", "Mux=\"Sel\" 0,4 3h", "Var=Shared unsigned 8,8"});
    sql(canDp(), "UPDATE DB_DATA SET Sym_ChangeDate = ''");
    answer(1, false);
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    EXPECT_FALSE(w->lStatusDisplay->text().contains(LNG_Get_Text(4107))) << w->lStatusDisplay->text().toStdString();
    const QByteArray header = readAll(project() + "/src/can_db_tables.h");
    for (const char* name : {"Shared_Sel1", "Shared_Sel2", "Shared_Sel3", "Msg_Sel1", "Msg_Sel2", "Msg_Sel3"})
        EXPECT_EQ(header.count(QByteArray(name) + " "), 1) << name << header.toStdString();
    EXPECT_NE(readAll(project() + "/src/os_io_tables.c"), before["os_io_tables.c"]);
}

TEST_F(GraphWindow, EagleF12BuildIsGreenWithMemoryLineAndStampedS19)
{
    frmGrafikprogrammierung* w = show();
    sql(ioDef(), "UPDATE MCU_HW_DEF SET Project_Script_Text = 'WAIT 100', Project_Script_Text_Active = 1");
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    qputenv("FAKE_CW_MAP", "READ_ONLY (R):   0x1F40 (dec:     8000)|READ_WRITE (R/W): 0x0200 (dec:   512)");
    ASSERT_NO_FATAL_FAILURE(startEagleF12Build(w));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->cb_close_eagle->isEnabled(); }, 10000));
    ASSERT_TRUE(tickUntil([] { return graphWindow().state().statusColour == StatusColour::Built; }))
        << w->lStatusDisplay->text().toStdString() << boxes().join('\n').toStdString();
    qunsetenv("FAKE_CW_MAP");
    EXPECT_EQ(w->lStatusDisplay->text(), LNG_Get_Text(1060) + "\r\n");
    EXPECT_TRUE(w->lStatusDisplay2->isVisibleTo(w));
    EXPECT_TRUE(w->lStatusDisplay2->text().startsWith("Flash: 8000 / 32768 Bytes   |   RAM: 512 / 3968"))
        << w->lStatusDisplay2->text().toStdString();
    EXPECT_TRUE(QRegularExpression("^Flash: 8000 / 32768 Bytes   \\|   RAM: 512 / 3968 Bytes   \\|   Time: \\d\\d:\\d\\d:\\d\\d")
                    .match(w->lStatusDisplay2->text())
                    .hasMatch())
        << w->lStatusDisplay2->text().toStdString();
    const QStringList s0 = s0Texts(project() + "/Pump.s19");
    EXPECT_TRUE(anyStartsWith(s0, "KIV-Check>>>")) << s0.join('\n').toStdString();
    EXPECT_TRUE(anyStartsWith(s0, "KIV-ProgData>>>")) << s0.join('\n').toStdString();
    EXPECT_TRUE(anyStartsWith(s0, "KIV-Script>>>WAIT 100")) << s0.join('\n').toStdString();

    // a manual compile while EAGLE runs asks once per opening
    answer(P::Yes);
    w->cdCompile->click();
    w->cdCompile->click();
    int asked = 0;
    for (const P::Request& r : kivtest::promptHistory())
        asked += r.title == "cdCompile";
    EXPECT_EQ(asked, 1);
}

TEST_F(GraphWindow, FailingBuildIsRedWithTheErrorAndItsExplanation)
{
    frmGrafikprogrammierung* w = show();
    gMcuFamilyIndex = 2;
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
    writeAll(project() + "/prm/Project.prm", "NAMES END\r\nSTACKSIZE 0x100\r\n");
    qputenv("FAKE_CW_LINK_MESSAGE", "ERROR L1102: Out of allocation space in segment RAM at address 0x1000");
    rig->writeSource("graph_code.c", kGraphCode);
    kivtest::clearPromptHistory();
    w->cdCompile->click();
    ASSERT_TRUE(tickUntil([] { return graphWindow().state().statusColour == StatusColour::Failed; }))
        << w->lStatusDisplay->text().toStdString();
    qunsetenv("FAKE_CW_LINK_MESSAGE");
    EXPECT_TRUE(w->lStatusDisplay->text().startsWith(LNG_Get_Text(1061)));
    EXPECT_TRUE(anyStartsWith(boxes(), LNG_Get_Text(1087) + ": ERROR L1102")) << boxes().join('\n').toStdString();
    EXPECT_TRUE(anyContains(boxes(), LNG_Get_Text(1127) + "128" + LNG_Get_Text(1128)));
    const QString log = kiv::codepage::fromCp1252(readAll(project() + "/log.txt"));
    const int at = log.indexOf("ERROR L1102");
    ASSERT_GE(at, 0) << log.toStdString();
    EXPECT_GT(log.indexOf(LNG_Get_Text(1126)), at);
    // the memory line in red: the map of a failed link is missing
    EXPECT_TRUE(w->lStatusDisplay2->isVisibleTo(w));
    EXPECT_EQ(graphWindow().state().memoryColour, StatusColour::Failed);
    EXPECT_TRUE(w->lStatusDisplay2->text().startsWith(LNG_Get_Text(1144) + "Pump"));
    EXPECT_TRUE(QRegularExpression("^Error: Pump\\.map not found!   \\|   Time: \\d\\d:\\d\\d:\\d\\d$")
                    .match(w->lStatusDisplay2->text())
                    .hasMatch())
        << w->lStatusDisplay2->text().toStdString();

    // a log that only holds "ERROR MSGBOX": no box and no memory line
    writeAll(project() + "/log.txt", "ERROR MSGBOX: shown\r\n");
    kivtest::clearPromptHistory();
    EXPECT_EQ(graphWindow().Read_Error_from_log_txt(), 4);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

TEST_F(GraphWindow, BusesOfTheModuleAndUserTimingWithEnter)
{
    sql(ioDef(), "UPDATE MCU_HW_DEF SET HW_CAN_Mask = '5', HW_CAN_Names = '0=Motor,2=Body', HW_CAN_Default = '2', "
                 "MCU_TYP = 'HCS12XEQ'");
    sql(canDp(), "INSERT INTO CAN_BAUDRATE (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, Time_Segment2, "
                 "Comment, can_bus_id, gw_input, Clock_Source) VALUES ('125kBit', 1, 1, 7, 5, 2, '', 'CAN_BUS_1', 0, 0), "
                 "('DEF-USER', 1, 3, 3, 3, 3, '', 'CAN_BUS_2', 0, 0)");
    frmGrafikprogrammierung* w = show();
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    ASSERT_EQ(w->cbCanBus->count(), 2);
    EXPECT_EQ(w->cbCanBus->itemText(0), "CAN_BUS_0 (Motor)");
    EXPECT_EQ(w->cbCanBus->itemText(1), "CAN_BUS_2 (Body)");
    EXPECT_EQ(w->cbCanBus->currentIndex(), 1);
    EXPECT_EQ(graphWindow().Selected_CAN_Bus, 2);
    EXPECT_TRUE(w->cbCanBus->isEnabled());
    // the user row kept its values; the 125 kBit row of bus 1 took the definition's prescaler
    EXPECT_EQ(w->cbbCanbaudrate->currentText(), "DEF-USER");
    EXPECT_EQ(w->tbBaudrate[2]->text(), "3");
    EXPECT_EQ(scalar(canDp(), "SELECT Prescaler FROM CAN_BAUDRATE WHERE can_bus_id = 'CAN_BUS_1'"), "4");
    EXPECT_FALSE(w->tbBaudrate[2]->isReadOnly());
    EXPECT_TRUE(w->cdCalcBaudrate->isVisibleTo(w));
    EXPECT_TRUE(w->tbBaudrate[0]->toolTip().endsWith(" kBit"));

    // "8a" and Enter: the message, the row unchanged
    w->tbBaudrate[2]->setFocus();
    w->tbBaudrate[2]->selectAll();
    QTest::keyClicks(w->tbBaudrate[2], "8a");
    kivtest::clearPromptHistory();
    QTest::keyClick(w->tbBaudrate[2], Qt::Key_Return);
    EXPECT_TRUE(anyStartsWith(boxes(), "Read baudrate parameter: " + LNG_Get_Text(1067) + "2" + LNG_Get_Text(1068)))
        << boxes().join('\n').toStdString();
    EXPECT_EQ(gProject_CAN_Baudrate[2].Prescaler, 3);
    // "8" and Enter: stored in the project and in the module's DEF-USER row
    w->tbBaudrate[2]->selectAll();
    QTest::keyClicks(w->tbBaudrate[2], "8");
    QTest::keyClick(w->tbBaudrate[2], Qt::Key_Return);
    EXPECT_EQ(scalar(canDp(), "SELECT Prescaler FROM CAN_BAUDRATE WHERE can_bus_id = 'CAN_BUS_2'"), "8");
    EXPECT_EQ(scalar(ioDef(), "SELECT Prescaler FROM CAN_BAUDRATEN_DEF WHERE Baudrate = 'DEF-USER'"), "8");

    // a listed rate: Enter does nothing, the boxes are read-only
    w->cbCanBus->setCurrentIndex(0);
    emit w->cbCanBus->activated(0);
    EXPECT_EQ(graphWindow().Selected_CAN_Bus, 0);
    EXPECT_EQ(w->cbbCanbaudrate->currentText(), "125kBit");
    EXPECT_TRUE(w->tbBaudrate[2]->isReadOnly());
    kivtest::clearPromptHistory();
    QTest::keyClick(w->tbBaudrate[2], Qt::Key_Return);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(GraphWindow, InfoPanelTextsAndScript)
{
    struct Case {
        const char* what;
        int version;
        QString info, script;
        bool panel;
        int choice;
        bool choiceUsable;
    };
    const Case cases[] = {
        {"v24 info only", 24, "notes", "WAIT 5", true, 0, false},
        {"script only", 30, "", "WAIT 5", true, 1, true},
        {"nothing", 30, "", "", false, 0, true},
    };
    frmGrafikprogrammierung* w = show();
    for (const Case& c : cases) {
        sql(ioDef(), "UPDATE MCU_HW_DEF SET DB_Version = ?, Project_User_Text = ?, Project_Script_Text = ?",
            {QString::number(c.version), c.info, c.script});
        ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << c.what;
        EXPECT_EQ(graphWindow().state().infoPanelOpen, c.panel) << c.what;
        EXPECT_EQ(w->tbInfo->isVisibleTo(w), c.panel) << c.what;
        if (!c.panel)
            continue;
        EXPECT_EQ(graphWindow().state().textChoice, c.choice) << c.what;
        EXPECT_EQ(w->opTextChoice[1]->isEnabled(), c.choiceUsable) << c.what;
        EXPECT_EQ(w->tbInfo->toPlainText(), c.choice == 1 ? c.script : c.info) << c.what;
        EXPECT_EQ(w->chScriptActive->isEnabled(), c.choice == 1) << c.what;
    }

    // a correct inactive script is saved and appended to the S19 file at once
    writeAll(project() + "/Pump.s19", "S00600004844521B\r\nS1060010010203E3\r\nS9030000FC\r\n");
    sql(ioDef(), "UPDATE MCU_HW_DEF SET DB_Version = '30', Project_User_Text = '', Project_Script_Text = 'WAIT 5', "
                 "Project_Script_Text_Active = 0");
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
    ASSERT_EQ(graphWindow().state().textChoice, 1);
    w->tbInfo->setPlainText("WAIT 7");
    w->cdSaveInfo->click();
    EXPECT_EQ(scalar(ioDef(), "SELECT Project_Script_Text FROM MCU_HW_DEF"), "WAIT 7");
    EXPECT_TRUE(anyStartsWith(s0Texts(project() + "/Pump.s19"), "KIV-Script>>>WAIT 7"));
    EXPECT_EQ(w->lbInfoStat->text(), LNG_Get_Text(1090));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->lbInfoStat->text().isEmpty(); }, 5000));

    // unsaved text asks on closing; "Yes" stores it
    w->tbInfo->setPlainText("WAIT 9");
    kivtest::clearPromptHistory();
    answer(P::Yes);
    EXPECT_TRUE(kiv::graphwin::cbClose_Click());
    EXPECT_TRUE(anyStartsWith(boxes(), "Set_Buttons_State: " + LNG_Get_Text(1104) + "Script" + LNG_Get_Text(1105)))
        << boxes().join('\n').toStdString();
    EXPECT_EQ(scalar(ioDef(), "SELECT Project_Script_Text FROM MCU_HW_DEF"), "WAIT 9");
}

TEST_F(GraphWindow, EagleRefusingToCloseKeepsProjectAndWindow)
{
    frmGrafikprogrammierung* w = show();
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened);
    eagle->setScenario("ignore:99");
    w->cbEagle_Start->click();
    ASSERT_NE(gEagleActive, 0) << boxes().join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return gEagleHwnd > 0 && !kiv::graph::eagleWindowSearchRunning(); }, 10000));

    EXPECT_FALSE(kiv::graphwin::cbClose_Click());
    EXPECT_TRUE(gProjectOpen);
    EXPECT_TRUE(w->cbClose->isEnabled());

    w->close();
    QApplication::processEvents();
    EXPECT_EQ(kiv::graphwin::graphWindowWidget(), w);
    EXPECT_EQ(gGraphWindowOpen, 1);
    EXPECT_TRUE(kiv::eaglehost::processAlive(gEaglePID));
}

namespace {

// A click at a control's place in its top-level window, as the window system delivers it.
void clickInWindow(QWidget* control)
{
    QWidget* top = control->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, control->mapTo(top, control->rect().center()));
    QApplication::processEvents();
}

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + f.fileName();
        if (f.isDir() ? !copyFolder(f.filePath(), target) : !QFile::copy(f.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

TEST_F(GraphWindow, CompileWithoutTheToolChainSaysItOnceAndStatesThatReason)
{
    frmGrafikprogrammierung* w = show();
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    rig->writeSource("graph_code.c", kGraphCode);
    const QString tools = gGraphBasePath + "/_code/bin";
    ASSERT_TRUE(QDir().rename(tools, tools + ".away"));
    kivtest::clearPromptHistory();
    clickInWindow(w->cdCompile);
    const bool ended = tickUntil([] { return graphWindow().state().statusColour == StatusColour::Failed; });
    QDir().rename(tools + ".away", tools);
    ASSERT_TRUE(ended) << w->lStatusDisplay->text().toStdString();
    const QString reason = LNG_Get_Text(3777) + QDir::cleanPath(tools) + LNG_Get_Text(3778);
    // one box, no log or map looked for
    EXPECT_EQ(boxes(), QStringList{"Compile_Link: " + reason});
    EXPECT_EQ(w->lStatusDisplay->text().trimmed(), reason);
    EXPECT_FALSE(w->lStatusDisplay2->isVisibleTo(w));
    // later ticks add nothing
    for (int i = 0; i < 3; ++i)
        graphWindow().tWatchStates_500ms_Timer();
    EXPECT_EQ(boxes().size(), 1) << boxes().join('\n').toStdString();
}

// A database whose check fails is named before a compile builds from the tables written last.
TEST_F(GraphWindow, CompileWithADatabaseThatFailsItsCheckSaysSoFirst)
{
    sql(ioDef(), "UPDATE PORT_PIN_DEF SET pullup = 'PULL_SIDEWAYS' WHERE Bezeichnung = 'DI_1'");
    frmGrafikprogrammierung* w = show();
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    ASSERT_TRUE(graphWindow().checkOpen(kiv::graphwin::ProjectDb::Io));
    EXPECT_FALSE(graphWindow().checkOpen(kiv::graphwin::ProjectDb::Can));
    rig->writeSource("graph_code.c", kGraphCode);
    QFile::remove(project() + "/finished.txt");
    QFile::remove(project() + "/finished_manuell.txt");
    const QString question = LNG_Get_Text(kiv::graphwin::kCompileCheckOpenText).arg("IO_DEF_Pump.MDB");

    kivtest::clearPromptHistory();
    answer(P::No);
    clickInWindow(w->cdCompile);
    EXPECT_EQ(boxes(), QStringList{"cdCompile: " + question});
    EXPECT_FALSE(QFileInfo::exists(project() + "/finished.txt"));
    EXPECT_EQ(gManualCompile, 0);
    EXPECT_TRUE(w->lStatusDisplay->text().endsWith(
        LNG_Get_Text(kiv::graphwin::kNotCompiledCheckOpenText).arg("IO_DEF_Pump.MDB") + "\r\n"))
        << w->lStatusDisplay->text().toStdString();

    // the engineer's choice: the build goes on with the tables there are
    kivtest::clearPromptHistory();
    answer(P::Yes);
    clickInWindow(w->cdCompile);
    EXPECT_EQ(boxes(), QStringList{"cdCompile: " + question});
    EXPECT_TRUE(QFileInfo::exists(project() + "/finished.txt"));
    EXPECT_NE(gManualCompile, 0);
    gManualCompile = 0;

    // a check that passes closes the question
    graphWindow().setCheckOpen(kiv::graphwin::ProjectDb::Io, false);
    kivtest::clearPromptHistory();
    clickInWindow(w->cdCompile);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    gManualCompile = 0;
}

// A build that EAGLE starts asks nothing: its result names the tables whose check failed.
TEST_F(GraphWindow, AnEagleBuildWithADatabaseThatFailsItsCheckNamesTheTablesItTook)
{
    sql(ioDef(), "UPDATE PORT_PIN_DEF SET pullup = 'PULL_SIDEWAYS' WHERE Bezeichnung = 'DI_1'");
    frmGrafikprogrammierung* w = show();
    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    ASSERT_TRUE(graphWindow().checkOpen(kiv::graphwin::ProjectDb::Io));
    ASSERT_NO_FATAL_FAILURE(startEagleF12Build(w));
    ASSERT_TRUE(tickUntil([] { return graphWindow().state().statusColour == StatusColour::Built; }))
        << w->lStatusDisplay->text().toStdString() << boxes().join('\n').toStdString();
    EXPECT_EQ(w->lStatusDisplay->text(),
              LNG_Get_Text(1060) + "\r\n"
                  + LNG_Get_Text(kiv::graphwin::kBuiltWithCheckOpenText).arg("IO_DEF_Pump.MDB") + "\r\n");
}

TEST_F(GraphWindow, ASecondProjectWithAnEmptyPinTableGetsNoneOfTheFirstsPins)
{
    frmGrafikprogrammierung* w = show();
    const QString tank = gGraphBasePath + "/projects/Tank";
    ASSERT_TRUE(copyFolder(project(), tank));
    ASSERT_TRUE(QFile::rename(tank + "/Pump.sch", tank + "/Tank.sch"));
    sql(tank + "/IO_DEF_Pump.MDB", "DELETE FROM PORT_PIN_DEF");

    ASSERT_EQ(openByDialog(project() + "/Pump.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    EXPECT_EQ(gPORT_PIN_DEF_Count, 2);
    EXPECT_TRUE(readAll(project() + "/src/os_io_tables.c").contains("DI_1"));

    // closed with the window's button and the other opened with its own
    clickInWindow(w->cbClose);
    ASSERT_FALSE(gProjectOpen) << boxes().join('\n').toStdString();
    EXPECT_EQ(gPORT_PIN_DEF_Count, 0);
    dialogAnswer = tank + "/Tank.sch";
    clickInWindow(w->cbOpenProject);
    ASSERT_TRUE(gProjectOpen) << boxes().join('\n').toStdString();
    EXPECT_EQ(w->lProject->text(), "Tank");
    EXPECT_EQ(gPORT_PIN_DEF_Count, 0);
    EXPECT_TRUE(gPORT_PIN_DEF.empty());
    const QByteArray tables = readAll(tank + "/src/os_io_tables.c");
    EXPECT_FALSE(tables.isEmpty());
    EXPECT_FALSE(tables.contains("DI_1")) << tables.toStdString();

    // opened again over the open one (as the main menu's recent projects do)
    ASSERT_EQ(kiv::graphwin::OpenProject(project() + "/Pump.sch"), kiv::graphwin::kOpened);
    EXPECT_EQ(gPORT_PIN_DEF_Count, 2);
    ASSERT_EQ(kiv::graphwin::OpenProject(tank + "/Tank.sch"), kiv::graphwin::kOpened) << boxes().join('\n').toStdString();
    EXPECT_EQ(gPORT_PIN_DEF_Count, 0);
    EXPECT_FALSE(readAll(tank + "/src/os_io_tables.c").contains("DI_1"));
}
