// The CAN database editor's symbol-file export and import, driven through its buttons on
// fixture projects; the file dialogs are replaced, every box is answered by a script.
#include "graph/editors/candb/candb_globals.h"
#include "graph/editors/candb/candb_sym.h"
#include "windows/editors/candb/frm_db_edit.h"
#include "graph/editors/grid/grid_model.h"
#include "graph/editors/sym/sym_globals.h"
#include "graph/graph_globals.h"
#include "platform/codepage/codepage.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/project_db.h"
#include "tests/common/station_profiles.h"
#include "windows/main/wiring.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/editors/editors_fixture.h"
#include "tests/common/recorders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace P = kiv::prompt;

namespace {

class DbEditSym : public kivtest::EditorsTest {
protected:
    void SetUp() override
    {
        EditorsTest::SetUp();
        kiv::candb::setCheckingPauseMs(0);
        kiv::wiring::wireCanDbEditor();
        kiv::candb::dbEditDialogs().saveFile = [this](const kiv::candb::SymFileChoice& c) {
            saveChoices.push_back(c);
            return saveAnswer;
        };
        kiv::candb::dbEditDialogs().openFile = [this](const kiv::candb::SymFileChoice& c) {
            openChoices.push_back(c);
            return openAnswer;
        };
    }
    void TearDown() override
    {
        kiv::candb::unloadDbEditWindow();
        QApplication::processEvents();
        EditorsTest::TearDown();
    }
    // A new family-2 project of an editor station, the free part of its name given, with the
    // blocks and one data point per block in its CAN database.
    QString makeProject(const QString& name, const QStringList& blocks)
    {
        kivtest::profiles::EditorProduct product;
        product.family = 2;
        product.name = name;
        station = kivtest::profiles::editorWithProject(dir.file("station"), product);
        EXPECT_EQ(station.opened, 0);
        kivtest::RawSql raw(station.canDb);
        int id = 0x100;
        for (const QString& b : blocks) {
            EXPECT_TRUE(raw.exec("INSERT INTO CAN_BLOCK (name, can_id, can_id_extended, send_Period_ms_max, "
                                 "send_Period_ms_min, data_length, send, can_id_mask, can_bus, can_bus_gw, hide, "
                                 "mux_start, mux_length, mux_val) VALUES (?, ?, '0', '100', '0', '8', '1', '0', "
                                 "'CAN_BUS_0', 'NONE', 0, '0', '0', '0')",
                                 {b, QStringLiteral("0x%1").arg(id++, 0, 16)}))
                << raw.lastError().toStdString();
            EXPECT_TRUE(raw.exec("INSERT INTO CAN_DP (variable_Name, CAN_Block_Name, bit_start, bit_length, datatype, "
                                 "eeprom_init_id, unit, factor, offset, output_format, enum, decimal_point, "
                                 "default_value, dataformat, hide) VALUES (?, ?, 0, 8, 'UNSIGNED', '', 'V', 1, 0, "
                                 "'DEC', '', 0, 0, 0, 0)",
                                 {b.left(20) + "_dp", b}))
                << raw.lastError().toStdString();
        }
        return station.project;
    }
    // The project opened again with its rows, the editor shown.
    frmDB_Edit* openProject(const QString& f)
    {
        EXPECT_EQ(f, station.project);
        EXPECT_EQ(kivtest::profiles::reopenProject(station), 0);
        kiv::windows::showWindow(kiv::windows::Window::frmDB_Edit);
        frmDB_Edit* w = kiv::candb::dbEditWindow();
        EXPECT_NE(w, nullptr);
        kivtest::clearPromptHistory();
        return w;
    }
    QString canDbPath() const { return station.canDb; }
    static QString readText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? kiv::codepage::fromCp1252(f.readAll()) : QString();
    }

    kivtest::profiles::EditorStation station;
    std::vector<kiv::candb::SymFileChoice> saveChoices, openChoices;
    std::optional<QString> saveAnswer, openAnswer;
};

TEST_F(DbEditSym, ExportWithAnEmptyBlockGridOnlySaysSo)
{
    const QString f = makeProject("project", {});
    frmDB_Edit* w = openProject(f);
    ASSERT_NE(w, nullptr);
    w->cdSymExport->click();
    EXPECT_EQ(boxes(), QStringList({"cdSymExport: Sie müssen zum Exportieren mindenstens einen CAN-Block eingeben!"}));
    EXPECT_TRUE(saveChoices.empty());
}

TEST_F(DbEditSym, OnlyTheFirstLongBlockNameIsAskedAbout)
{
    const QString f = makeProject("project", {"Short", QString(33, u'A'), QString(40, u'B')});
    frmDB_Edit* w = openProject(f);
    ASSERT_NE(w, nullptr);
    answer(P::No);
    w->cdSymExport->click();
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1);
    EXPECT_TRUE(b[0].startsWith("cdSymExport: You specified a CAN block with more than 32 signs"));
    EXPECT_TRUE(b[0].contains(QString(33, u'A')));
    EXPECT_TRUE(saveChoices.empty());
}

TEST_F(DbEditSym, ExportWithSwapProposesThePcanNameAndLeavesNoIntermediateFile)
{
    const QString f = makeProject("project", {"Msg1", "Msg2"});
    frmDB_Edit* w = openProject(f);
    ASSERT_NE(w, nullptr);
    const QString out = dir.file("out");
    QDir().mkpath(out);
    saveAnswer = out + "/swapped.sym";
    answer(P::Yes);         // swap
    answerText("2");        // format: refused
    answer(P::Retry);       // 849: again
    answerText("1");        // 5.0
    w->cdSymExport->click();
    ASSERT_EQ(saveChoices.size(), 1u);
    EXPECT_EQ(saveChoices[0].fileName, station.projectName + "_PCAN.sym");
    EXPECT_EQ(saveChoices[0].startFolder, f);
    EXPECT_EQ(saveChoices[0].title, "Define the filename of the sym file:");
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 5) << b.join("\n").toStdString();
    EXPECT_TRUE(b[0].contains("inverted"));
    EXPECT_TRUE(b[1].startsWith("cdSymExport: Enter the sym-Format"));
    EXPECT_EQ(b[2], "cdSymExport_Click: Enter either 0 or 1. Correct it?");
    EXPECT_EQ(b[4], "cdSymExport_Click: Sym file has been saved to " + *saveAnswer + ".");
    EXPECT_FALSE(QFile::exists(*saveAnswer + ".bak"));
    const QString text = readText(*saveAnswer);
    EXPECT_TRUE(text.contains("FormatVersion=5.0")) << text.toStdString();
    EXPECT_TRUE(text.contains("Msg1"));
    EXPECT_EQ(SymExportFolder, out);
}

TEST_F(DbEditSym, ExportUnderTheProjectsNameInItsFolderGivesTheHint)
{
    const QString f = makeProject("project", {"Msg1"});
    frmDB_Edit* w = openProject(f);
    ASSERT_NE(w, nullptr);
    saveAnswer = f + "/" + station.projectName + ".sym";
    answer(P::No);     // no swap
    answer(P::Ok);     // 870
    answerText("0");   // 3.1
    w->cdSymExport->click();
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 4) << b.join("\n").toStdString();
    EXPECT_TRUE(b[1].startsWith("cdSymExport: Hint: You selected the same name as the project name!"));
    EXPECT_TRUE(readText(*saveAnswer).contains("FormatVersion=3.1"));
}

TEST_F(DbEditSym, CancelledDialogOrFormatChangesNothing)
{
    const QString f = makeProject("project", {"Msg1"});
    frmDB_Edit* w = openProject(f);
    ASSERT_NE(w, nullptr);
    answer(P::No);
    w->cdSymExport->click(); // dialog cancelled
    EXPECT_EQ(SymExportFolder, "");
    saveAnswer = dir.file("x.sym");
    answer(P::No);
    answerText(std::nullopt); // format box cancelled
    w->cdSymExport->click();
    EXPECT_FALSE(QFile::exists(*saveAnswer));
}

TEST_F(DbEditSym, ImportReplacesTheTablesAndReopensTheEditor)
{
    // a file from another project
    const QString other = makeProject("other", {"Imp1", "Imp2", "Imp3"});
    frmDB_Edit* w = openProject(other);
    ASSERT_NE(w, nullptr);
    saveAnswer = dir.file("imp.sym");
    answer(P::No);
    answerText("1");
    w->cdSymExport->click();
    ASSERT_TRUE(QFile::exists(*saveAnswer));
    kiv::candb::unloadDbEditWindow();
    QApplication::processEvents();

    const QString f = makeProject("project", {"Old"});
    w = openProject(f);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Adodc1->storedRowCount(), 1);
    openAnswer = saveAnswer;
    w->cdSymImport->click();
    ASSERT_EQ(openChoices.size(), 1u);
    EXPECT_EQ(openChoices[0].filter, "sym-file (*.sym) | *.sym");
    EXPECT_EQ(kiv::candb::dbEditWindow(), w);
    EXPECT_EQ(gDBEditOpen, 1);
    EXPECT_EQ(w->Adodc1->storedRowCount(), 3);
    kivtest::RawSql raw(canDbPath());
    EXPECT_EQ(raw.column("SELECT name FROM CAN_BLOCK ORDER BY name"), QStringList({"Imp1", "Imp2", "Imp3"}));
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM CAN_DP").toInt(), 3);
    EXPECT_EQ(gCAN_Block_Count, 3);
    EXPECT_EQ(SymImportFolder, dir.path());
    EXPECT_EQ(gCANDP_Reload_Lenient, 0);
}

TEST_F(DbEditSym, AFailedImportLeavesDatabaseAndTablesAsTheyWere)
{
    const QString f = makeProject("project", {"Old"});
    frmDB_Edit* w = openProject(f);
    ASSERT_NE(w, nullptr);
    // a file the reader refuses
    openAnswer = dir.file("new.sym");
    {
        QFile file(*openAnswer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("FormatVersion=6.0 // Do not edit!\r\nTitle=\"x\"\r\n{SEND}\r\n[A]\r\nID=100h\r\n");
    }
    w->cdSymImport->click();
    EXPECT_TRUE(boxes().contains("cdSymImport: The sym file was not imported, the CAN database is unchanged: " + *openAnswer))
        << boxes().join("\n").toStdString();
    kivtest::RawSql raw(canDbPath());
    EXPECT_EQ(raw.column("SELECT name FROM CAN_BLOCK"), QStringList({"Old"}));
    EXPECT_EQ(gCAN_Block_Count, 1);
    EXPECT_EQ(gCAN_Block[0].name, "Old");
    EXPECT_EQ(w->cbClose->text(), "Check and close");
}

TEST_F(DbEditSym, ARefusedSaveRollsBackEveryTable)
{
    const QString other = makeProject("other", {"Imp1"});
    frmDB_Edit* w = openProject(other);
    ASSERT_NE(w, nullptr);
    saveAnswer = dir.file("imp.sym");
    answer(P::No);
    answerText("0");
    w->cdSymExport->click();
    kiv::candb::unloadDbEditWindow();
    QApplication::processEvents();

    const QString f = makeProject("project", {"Old"});
    {
        kivtest::RawSql raw(canDbPath());
        ASSERT_TRUE(raw.exec("CREATE TRIGGER no_blocks BEFORE INSERT ON CAN_BLOCK BEGIN SELECT RAISE(ABORT, 'no'); END"));
    }
    w = openProject(f);
    ASSERT_NE(w, nullptr);
    openAnswer = saveAnswer;
    w->cdSymImport->click();
    kivtest::RawSql raw(canDbPath());
    EXPECT_EQ(raw.column("SELECT name FROM CAN_BLOCK"), QStringList({"Old"}));
    EXPECT_EQ(raw.column("SELECT variable_Name FROM CAN_DP"), QStringList({"Old_dp"})); // saved first, rolled back
    EXPECT_EQ(gCAN_Block_Count, 1);
    EXPECT_EQ(gCAN_Block[0].name, "Old");
    EXPECT_EQ(gCAN_DP[0].variable_Name, "Old_dp");
}

struct EnumCase {
    const char* name;
    QStringList lines;
    bool hasEnums;
};
void PrintTo(const EnumCase& c, std::ostream* os) { *os << c.name; }
class EnumSection : public DbEditSym, public ::testing::WithParamInterface<EnumCase> {};
TEST_P(EnumSection, OnlyBeforeTheMessages)
{
    const QString path = dir.file("e.sym");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& l : GetParam().lines)
        file.write((l + "\r\n").toLatin1());
    file.close();
    EXPECT_EQ(kiv::candb::symFileHasEnumSection(path), GetParam().hasEnums);
}
INSTANTIATE_TEST_SUITE_P(Files, EnumSection,
                         ::testing::Values(EnumCase{"before", {"FormatVersion=5.0", "{ENUMS}", "enum A(1=\"x\")", "{SEND}"}, true},
                                           EnumCase{"after", {"FormatVersion=5.0", "{SEND}", "{ENUMS}"}, false},
                                           EnumCase{"afterSendReceive", {"{SENDRECEIVE}", "{ENUMS}"}, false},
                                           EnumCase{"none", {"FormatVersion=5.0", "{RECEIVE}"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DbEditSym, EnumerationQuestionsSetTheReaderSwitches)
{
    const QString f = makeProject("project", {"Old"});
    frmDB_Edit* w = openProject(f);
    ASSERT_NE(w, nullptr);
    openAnswer = dir.file("missing_but_with_enums.sym");
    {
        QFile file(*openAnswer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("FormatVersion=5.0 // Do not edit!\r\n{ENUMS}\r\nenum E(1=\"one\")\r\n{SEND}\r\n");
    }
    answer(P::Yes);
    answer(P::Yes);
    w->cdSymImport->click();
    const QStringList b = boxes();
    ASSERT_GE(b.size(), 2);
    EXPECT_EQ(b[0], "cdSymImport: Should the enum values of sym file be imported?");
    EXPECT_TRUE(b[1].startsWith("cdSymImport: Should the enum name be written in front"));
    EXPECT_EQ(gCANDP_Enum_Read_Active, 1);
    EXPECT_EQ(gCANDP_Enum_Prefix, 1);
}

} // namespace
