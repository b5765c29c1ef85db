// The CAN database editor: its rules without a window, then the window driven offscreen on
// fixture projects (CAN_DP.mdb of versions 1, 9, 10 and 11, families 2 and 4).
#include "graph/editors/candb/candb_globals.h"
#include "windows/editors/candb/candb_rules.h"
#include "windows/editors/candb/frm_db_edit.h"
#include "graph/editors/grid/grid_model.h"
#include "graph/editors/sym/sym_export.h"
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "graph/editors/sym/sym_globals.h"
#include "graph/graph_globals.h"
#include "graph/controller/graph_window_controller.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "windows/main/wiring.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/recorders.h"
#include "tests/editors/editors_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include "kiv_test_paths.h"
#include "tests/common/station_profiles.h"
#include "tests/common/window_checks.h"

using kiv::candb::WidenNote;

namespace {

// ---- rules without a window ----

struct BlockCase {
    // Used twice: gtest appends it to the test's name, so it may hold only letters, digits and
    // underscores, and PrintTo prints it in place of the struct's raw bytes.
    const char* name;
    int version;
    int family;
    std::vector<int> shown; // visible columns
    // The column whose Tab leads to the next row. It need not be the last shown one: version 11,
    // family 4 wraps at 12 while 13 is still visible.
    int wrap;
    const char* extCaption;
    const char* maskCaption;
};
// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// BlockCase.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
// Runs the pure column rules of the block grid; no window, project or database is needed, only the
// language.
class BlockRules : public ::testing::TestWithParam<BlockCase> {
protected:
    // The captions in the cases below are the English ones, so language 2 must be set before the
    // rules are asked for.
    void SetUp() override { kivtest::profiles::language(2); }
    // The language is a global. Setting it back to 0 keeps this suite's choice from leaking into
    // the tests that run after it.
    void TearDown() override { gLngId = 0; }
};

TEST_P(BlockRules, ColumnsAndWrapByVersionAndFamily)
{
    const BlockCase& c = GetParam();
    const kiv::candb::GridRules r = kiv::candb::blockGridRules(c.version, c.family);
    std::vector<int> shown;
    // Turns the hidden flags into a list of visible indices, so a mismatch prints which columns
    // differ instead of one failed flag.
    for (int i = 0; i < int(r.columns.size()); ++i)
        if (!r.columns[size_t(i)].hidden)
            shown.push_back(i);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(r.wrapColumn, c.wrap);
    // Columns 3 and 9 stand for the captions because their text depends on the layout: "Extended"
    // and "CAN ID mask [hex]" shrink to "Ext" and "CAN ID mask" when version 11 on family 4 adds
    // the three multiplexer columns.
    EXPECT_EQ(r.columns[3].caption, QString::fromUtf8(c.extCaption));
    EXPECT_EQ(r.columns[9].caption, QString::fromUtf8(c.maskCaption));
}

// The cases sit on both sides of each change. Column 0 is hidden for version 1 and for family 2,
// column 8 is hidden at version 2 and shown at 9, and 11 to 13 come only with version 11 on family
// 4. Version 11 on family 2 falls back to the layout of version 1.
INSTANTIATE_TEST_SUITE_P(
    Versions, BlockRules,
    ::testing::Values(BlockCase{"v1family4", 1, 4, {1, 2, 3, 4, 5, 6, 7, 9}, 8, "Extended", "CAN ID mask [hex]"},
                      BlockCase{"v2family4", 2, 4, {0, 1, 2, 3, 4, 5, 6, 7, 9}, 8, "Extended", "CAN ID mask [hex]"},
                      BlockCase{"v9family4", 9, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, "Extended", "CAN ID mask [hex]"},
                      BlockCase{"v10family5", 10, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, "Extended", "CAN ID mask [hex]"},
                      BlockCase{"v11family4", 11, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}, 12, "Ext", "CAN ID mask"},
                      BlockCase{"v11family2", 11, 2, {1, 2, 3, 4, 5, 6, 7, 9}, 8, "Extended", "CAN ID mask [hex]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the widths of the fullest layout column by column, then two of a narrower one. Columns 10
// and 14 have width 0, and neither is in a shown list of the cases above.
TEST(BlockRulesWidths, Version11Family4)
{
    const auto r = kiv::candb::blockGridRules(11, 4);
    const std::vector<int> widths = {1000, 1300, 1000, 400, 1600, 1550, 400, 500, 1100, 1050, 0, 800, 900, 800, 0};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(r.columns[size_t(i)].width, widths[size_t(i)]) << "column " << i;
    // With fewer columns to place, the name and the mask get more room: 2000 instead of 1300 for
    // column 1, 1600 instead of 1050 for column 9.
    const auto narrow = kiv::candb::blockGridRules(5, 2);
    EXPECT_EQ(narrow.columns[1].width, 2000);
    EXPECT_EQ(narrow.columns[9].width, 1600);
}

// One expected layout of the data point grid. The same grid serves two views, and the database
// version and the library level decide which columns each view offers.
struct ViewCase {
    const char* name;
    bool standard;
    int version;
    int level;
    std::vector<int> shown;
    // Empty when the view names no wrap column of its own, as in the module-test view. The
    // effective column then comes from dataPointTabWrapColumn.
    std::optional<int> wrap;
    int valueWidth; // width of column 7 in the module-test view, of column 2 in the standard view
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }
class DataPointViews : public ::testing::TestWithParam<ViewCase> {};

// Checks the visible columns, the wrap column and one width that depends on the layout, for both
// views of the data point grid.
TEST_P(DataPointViews, ColumnsOfTheView)
{
    const ViewCase& c = GetParam();
    const auto v = kiv::candb::dataPointView(c.standard, c.version, c.level);
    std::vector<int> shown;
    for (int i = 0; i < int(v.columns.size()); ++i)
        if (!v.columns[size_t(i)].hidden)
            shown.push_back(i);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(v.wrapColumn, c.wrap);
    // The width compared is the one that gives way when columns are added: in the standard view
    // column 2 drops from 1800 to 1300 once column 5 is shown, in the module-test view column 7
    // drops from 1115 to 650 once 12 and 13 are.
    EXPECT_EQ(v.columns[size_t(c.standard ? 2 : 7)].width, c.valueWidth);
    // These three stay hidden in each case, whatever the view, version or level.
    for (int never : {6, 11, 14})
        EXPECT_TRUE(v.columns[size_t(never)].hidden);
}

// Column 5 needs both version 8 and level 5: version 8 at level 4 and version 7 at level 6 each
// miss one condition and end at column 3. In the module-test view the step from version 5 to 6
// adds columns 12 and 13.
INSTANTIATE_TEST_SUITE_P(
    Views, DataPointViews,
    ::testing::Values(ViewCase{"standardV8Level5", true, 8, 5, {0, 1, 2, 3, 5}, 4, 1300},
                      ViewCase{"standardV8Level4", true, 8, 4, {0, 1, 2, 3}, 3, 1800},
                      ViewCase{"standardV7Level6", true, 7, 6, {0, 1, 2, 3}, 3, 1800},
                      ViewCase{"moduleTestV5", false, 5, 6, {0, 4, 7, 8, 9, 10}, std::nullopt, 1115},
                      ViewCase{"moduleTestV6", false, 6, 6, {0, 4, 7, 8, 9, 10, 12, 13}, std::nullopt, 650}),
    [](const auto& info) { return std::string(info.param.name); });

// The standard view keeps its wrap column, while the module-test view shifts it by nine: 4 + 9 =
// 13, the last column that view shows from version 6 on.
TEST(DataPointViewsWrap, TheModuleTestViewAddsNine)
{
    EXPECT_EQ(kiv::candb::dataPointTabWrapColumn(3, true), 3);
    EXPECT_EQ(kiv::candb::dataPointTabWrapColumn(4, false), 13);
}

// The remaining layout decisions, each checked at the value where it flips: version 1 against 2
// for the panel, 9 against 10 for the hide filter, family 2 against the others for the gateway
// grid.
TEST(LayoutRules, GatewayPanelAndScreen)
{
    EXPECT_FALSE(kiv::candb::hasGatewayGrid(1, 4));
    EXPECT_TRUE(kiv::candb::hasGatewayGrid(2, 5));
    EXPECT_FALSE(kiv::candb::hasGatewayGrid(11, 2));
    EXPECT_FALSE(kiv::candb::viewPanelShown(1));
    // Where the view panel is not shown, the data point grid takes its room: 4530 high at version
    // 1 against 3900 at version 2.
    EXPECT_EQ(kiv::candb::dataPointGridHeight(1), 4530);
    EXPECT_EQ(kiv::candb::dataPointGridHeight(2), 3900);
    EXPECT_FALSE(kiv::candb::hideFilter(9));
    EXPECT_TRUE(kiv::candb::hideFilter(10));
    // A window that does not fit shrinks to 90 percent of the screen's width and 85 percent of its
    // height: 800 gives 720 and 600 gives 510. On the larger screen the limits would be 1152 by
    // 870, so 897 by 593 stays as it is.
    EXPECT_EQ(kiv::candb::fitToScreen({897, 593}, {800, 600}), QSize(720, 510));
    EXPECT_EQ(kiv::candb::fitToScreen({897, 593}, {1280, 1024}), QSize(897, 593));
}

// A block's cells as the text the database holds, with the note expected when a standard block
// carries a value that needs more than 11 bits.
struct WidenCase {
    const char* name;
    const char* ext;
    const char* id;
    const char* mask;
    WidenNote note;
};
void PrintTo(const WidenCase& c, std::ostream* os) { *os << c.name; }
class Widening : public ::testing::TestWithParam<WidenCase> {};
// widenNote works on text alone, so odd spellings can be tried here without a database. The window
// tests further down check that the note leads to a changed row.
TEST_P(Widening, NoteOfAStandardBlock)
{
    const WidenCase& c = GetParam();
    EXPECT_EQ(kiv::candb::widenNote(c.ext, c.id, c.mask), c.note);
}
// The 11-bit limit is 0x7FF, so 0x800 is the first identifier that asks for widening. From
// 0x20000000 on 29 bits are not enough either, so no note is given. When identifier and mask are
// both too big, the mask is the one named. A capital X, text that is no hex number, or a value of
// more than 64 bits gives no note.
INSTANTIATE_TEST_SUITE_P(Cases, Widening,
                         ::testing::Values(WidenCase{"fits", "0", "0x123", "0", WidenNote::None},
                                           WidenCase{"tooBig", "0", "0x800", "0", WidenNote::Identifier},
                                           WidenCase{"capitalX", "0", "0X800", "0", WidenNote::None},
                                           WidenCase{"beyond29Bits", "0", "0x20000000", "0", WidenNote::None},
                                           WidenCase{"largest29", "0", "0x1FFFFFFF", "", WidenNote::Identifier},
                                           WidenCase{"bothNamesMask", "0", "0x800", "0x900", WidenNote::Mask},
                                           WidenCase{"maskOnly", "0", "0x100", "0x7FF0", WidenNote::Mask},
                                           WidenCase{"extended", "1", "0x800", "0x900", WidenNote::None},
                                           WidenCase{"notHex", "0", "0xZZZ", "0", WidenNote::None},
                                           WidenCase{"huge", "0", "0x123456789ABCDEF01", "0", WidenNote::None}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the window ----

struct ProjectSpec {
    int version = 11;
    int family = 4;
};

// The fixture of the window tests. The usual order is makeProject, then rows added by raw SQL,
// then open. As the project is opened before the rows exist, the CAN tables in memory and the
// generated sources hold no blocks until the editor's check reloads them.
class DbEditWindow : public kivtest::EditorsTest {
protected:
    void SetUp() override
    {
        EditorsTest::SetUp();
        // No pause between the "checking" caption and the check itself; a click on the button
        // followed by processEvents is then enough to see the result.
        kiv::candb::setCheckingPauseMs(0);
        kiv::wiring::wireCanDbEditor();
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, also when a test stopped half way
        // with it open. Unloading when the test has already closed it must stay harmless.
        kiv::candb::unloadDbEditWindow();
        QApplication::processEvents();
        EditorsTest::TearDown();
    }
    // A new project open on an editor station whose data folder holds the CAN database of
    // that version and the product of that controller family; one bus definition in it.
    void makeProject(ProjectSpec p)
    {
        kivtest::profiles::EditorProduct product;
        product.canVersion = p.version;
        product.family = int16_t(p.family);
        station = kivtest::profiles::editorWithProject(dir.file("station"), product);
        ASSERT_EQ(station.opened, 0);
        folder = station.project;
        // The blocks that addBlock writes refer to CAN_BUS_0, and this row defines that bus. The
        // oldest databases get none.
        if (p.version >= 3) {
            kivtest::RawSql can(canDbPath());
            ASSERT_TRUE(can.exec("INSERT INTO CAN_BAUDRATE (Baudrate, activ, Jump_Width, Prescaler, Time_Segment1, "
                                 "Time_Segment2, Comment, can_bus_id, gw_input, Clock_Source) "
                                 "VALUES ('500K', 1, 1, 2, 3, 4, '', 'CAN_BUS_0', 0, 0)"))
                << can.lastError().toStdString();
        }
    }
    QString canDbPath() const { return station.canDb; }
    // The project's src/can_db_tables.<ext> ("" when there is none); the open writes them.
    QString tables(const char* ext) const
    {
        QFile f(folder + "/src/can_db_tables." + ext);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // Inserts a block past the editor. The column list grows with the database version: mask and
    // bus from 2, gateway from 9, hide from 10, multiplexer from 11. The version is read from the
    // global, so makeProject must have run. Below version 10 the hide argument is dropped, below 2
    // the mask.
    void addBlock(const QString& name, const QString& id, const QString& ext, int hide = 0, const QString& mask = "0")
    {
        kivtest::RawSql raw(canDbPath());
        const bool v2 = gCANDP_DB_Version.toInt() >= 2;
        const bool v10 = gCANDP_DB_Version.toInt() >= 10;
        QString cols = "name, can_id, can_id_extended, send_Period_ms_max, send_Period_ms_min, data_length, send";
        // Columns, marks and bound values must grow in step, and the values in the order of their
        // question marks. At version 11 that makes 14 columns, 5 of them bound: name, identifier,
        // extended, mask and hide.
        QString marks = "?, ?, ?, '100', '0', '8', '1'";
        QVariantList values{name, id, ext};
        if (v2) {
            cols += ", can_id_mask, can_bus";
            marks += ", ?, 'CAN_BUS_0'";
            values << mask;
        }
        if (gCANDP_DB_Version.toInt() >= 9)
            cols += ", can_bus_gw", marks += ", 'NONE'";
        if (v10)
            cols += ", hide", marks += ", ?", values << hide;
        if (gCANDP_DB_Version.toInt() >= 11)
            cols += ", mux_start, mux_length, mux_val", marks += ", '0', '0', '0'";
        ASSERT_TRUE(raw.exec("INSERT INTO CAN_BLOCK (" + cols + ") VALUES (" + marks + ")", values)) << raw.lastError().toStdString();
    }
    // The counterpart of addBlock for data points. The four bound values are the same for each
    // version, and the later columns get literals. Offset and default value are 0 and the factor
    // is 1, so a stored number passes through unscaled.
    void addDataPoint(const QString& name, const QString& block, int start = 0, int length = 8)
    {
        kivtest::RawSql raw(canDbPath());
        const int v = gCANDP_DB_Version.toInt();
        QString cols = "variable_Name, CAN_Block_Name, bit_start, bit_length, datatype, eeprom_init_id";
        QString marks = "?, ?, ?, ?, 'UNSIGNED', ''";
        if (v >= 2)
            cols += ", unit, factor, offset, output_format, enum", marks += ", '', 1, 0, 'DEC', ''";
        if (v >= 6)
            cols += ", decimal_point, default_value", marks += ", 0, 0";
        if (v >= 8)
            cols += ", dataformat", marks += ", 0";
        ASSERT_TRUE(raw.exec("INSERT INTO CAN_DP (" + cols + ") VALUES (" + marks + ")", {name, block, start, length}))
            << raw.lastError().toStdString();
    }
    // Opens the editor through the window registry, the way the program does, and waits until it
    // is exposed so that focus and mouse input reach it. It returns a value, so it can only use
    // EXPECT; callers must check for null themselves.
    frmDB_Edit* open()
    {
        kiv::windows::showWindow(kiv::windows::Window::frmDB_Edit);
        frmDB_Edit* w = kiv::candb::dbEditWindow();
        EXPECT_NE(w, nullptr);
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    // Asks the view, not the rules, so it shows what was really applied to the grid.
    static std::vector<int> shownColumns(QTableView* v)
    {
        std::vector<int> out;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            if (!v->isColumnHidden(c))
                out.push_back(c);
        return out;
    }
    // Leaves a picture for a human eye in test-output beside the binaries. It is rendered from the
    // widget itself, so this also works offscreen.
    void screenshot(QWidget* w, const QString& name)
    {
        const QString out = QDir(QStringLiteral(KIV_TEST_BIN_DIR)).filePath("../test-output");
        QDir().mkpath(out);
        const QString path = QDir(out).absoluteFilePath(name + ".png");
        ASSERT_TRUE(w->grab().save(path));
        std::printf("screenshot: %s\n", qPrintable(path));
    }

    kivtest::profiles::EditorStation station;
    QString folder;
};

// Walks one window through its life: flag raised, grids bound, both data point views in turn, flag
// lowered. Version 11 on family 4 is used because it shows the most columns.
TEST_F(DbEditWindow, OpensBoundToTheProjectsDatabaseAndRaisesItsFlag)
{
    makeProject({11, 4});
    addBlock("Msg1", "0x100", "0");
    // A hide value of -1 marks the block as hidden. From version 10 on the grid filters such rows,
    // which is why one stored row is expected below and not two.
    addBlock("Hidden", "0x101", "0", -1);
    addDataPoint("dp1", "Msg1");
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gDBEditOpen, 1);
    EXPECT_EQ(w->windowTitle(), "CAN_DB-Edit");
    EXPECT_EQ(w->Adodc1->storedRowCount(), 1);
    EXPECT_EQ(w->Adodc2->storedRowCount(), 1);
    EXPECT_TRUE(w->Frame3->isVisibleTo(w));
    EXPECT_TRUE(w->pbnew->isVisibleTo(w));
    EXPECT_EQ(shownColumns(w->DataGrid1), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}));
    EXPECT_EQ(w->blockWrapColumn(), 12);
    EXPECT_EQ(w->Adodc1->headerData(3, Qt::Horizontal).toString(), "Ext");
    EXPECT_EQ(shownColumns(w->DataGrid3), std::vector<int>({0, 1}));
    EXPECT_TRUE(w->opVisual[0]->isChecked());
    EXPECT_EQ(shownColumns(w->DataGrid2), std::vector<int>({0, 1, 2, 3, 5})); // library 40: level 6
    EXPECT_EQ(w->dataPointWrapColumn(), 4);
    screenshot(w, "frmDB_Edit_standard_view");
    // The radio button is clicked and not just set, so that the handler which lays out the columns
    // runs. Going back afterwards proves that nothing of the module-test layout sticks.
    w->opVisual[1]->click();
    EXPECT_EQ(shownColumns(w->DataGrid2), std::vector<int>({0, 4, 7, 8, 9, 10, 12, 13}));
    EXPECT_EQ(w->dataPointWrapColumn(), 13);
    screenshot(w, "frmDB_Edit_module_test_view");
    w->opVisual[0]->click();
    EXPECT_EQ(shownColumns(w->DataGrid2), std::vector<int>({0, 1, 2, 3, 5}));

    // Events are processed before the flag is read, so that work the unload leaves in the queue is
    // finished by then.
    kiv::candb::unloadDbEditWindow();
    QApplication::processEvents();
    EXPECT_EQ(gDBEditOpen, 0);
}

struct OpenCase {
    const char* name;
    int version;
    int family;
    bool gateway;
    bool panel;
    // Two where the database has no hide column (versions 1 and 9), one from version 10 on.
    int blocksShown; // of two, one hidden
    std::vector<int> blockColumns;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
// DbEditWindow is already a fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring a second testing::Test base.
class DbEditWindowVersions : public DbEditWindow, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(DbEditWindowVersions, LayoutAndRowsByVersionAndFamily)
{
    const OpenCase& c = GetParam();
    makeProject({c.version, c.family});
    addBlock("Msg1", "0x100", "0");
    addBlock("Msg2", "0x101", "0", -1);
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Frame3->isVisibleTo(w), c.gateway);
    EXPECT_EQ(w->pbnew->isVisibleTo(w), c.panel);
    EXPECT_EQ(w->Adodc1->storedRowCount(), c.blocksShown);
    EXPECT_EQ(shownColumns(w->DataGrid1), c.blockColumns);
}

// The window can show less than the rules allow: for version 1 the rules list column 9, yet the
// grid ends at 7. The mask is among the columns addBlock writes only from version 2 on.
INSTANTIATE_TEST_SUITE_P(
    Projects, DbEditWindowVersions,
    ::testing::Values(OpenCase{"v1family4", 1, 4, false, false, 2, {1, 2, 3, 4, 5, 6, 7}},
                      OpenCase{"v9family4", 9, 4, true, true, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                      OpenCase{"v10family4", 10, 4, true, true, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                      OpenCase{"v11family2", 11, 2, false, true, 1, {1, 2, 3, 4, 5, 6, 7, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the grid's own editor and then reads the file over a second connection, so the
// value must have been stored and not just be held by the model.
TEST_F(DbEditWindow, TypingInAGridWritesTheDatabase)
{
    makeProject({9, 2});
    addBlock("Msg1", "0x100", "0");
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    QTableView* g = w->DataGrid1;
    g->setFocus();
    g->setCurrentIndex(w->Adodc1->index(0, 2));
    g->edit(g->currentIndex());
    QLineEdit* e = nullptr;
    // The delegate creates its line edit as a child of the viewport. Only a visible one is the
    // open editor.
    for (QLineEdit* c : g->viewport()->findChildren<QLineEdit*>())
        if (c->isVisible())
            e = c;
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, "0x222");
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits after the key
    kivtest::RawSql raw(canDbPath());
    EXPECT_EQ(raw.scalar("SELECT can_id FROM CAN_BLOCK").toString(), "0x222");
}

// The whole good path of the button: the note for the wide block, the changed row, the reload into
// memory, the two source files and the closed window. The block Small must come through untouched.
TEST_F(DbEditWindow, CheckAndCloseWidensWritesTheSourcesAndCloses)
{
    makeProject({10, 4});
    addBlock("Wide", "0x800", "0");
    addBlock("Small", "0x123", "0");
    addDataPoint("dp1", "Wide");
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    // Establishes the starting point; without it, finding the name in the header later would not
    // prove that the close wrote it.
    EXPECT_FALSE(tables("h").contains("Wide")) << "the open's tables had no blocks";
    w->cbClose->click();
    QApplication::processEvents();
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1) << b.join("\n").toStdString();
    EXPECT_EQ(b[0], "Close_Delay: At CAN block Wide the CAN identifier 0x800 is too big for a 11bit identifier. "
                    "Therfore the value in column 'Extended' will automatically be changed from 0 to 1 as 29bit identifier.");
    kivtest::RawSql raw(canDbPath());
    // Ordering by rowid gives the order of insertion, so the expected list can be compared as it
    // stands.
    EXPECT_EQ(raw.column("SELECT name || '=' || can_id_extended FROM CAN_BLOCK ORDER BY rowid"),
              QStringList({"Wide=1", "Small=0"}));
    EXPECT_TRUE(tables("c").contains("0x800")) << tables("c").toStdString();
    EXPECT_TRUE(tables("h").contains("Wide")) << tables("h").toStdString();
    EXPECT_EQ(kiv::candb::dbEditWindow(), nullptr);
    EXPECT_EQ(gDBEditOpen, 0);
    // The lenient switch is raised for the editor's reload only. Left on, it would change how
    // later reads treat bad numbers.
    EXPECT_EQ(gCANDP_Reload_Lenient, 0);
    ASSERT_GE(gCAN_Block_Count, 1);
    // The count was 0 after the open, so this entry comes from the reload, and the "1" shows that
    // the reload ran after the widening was stored.
    EXPECT_EQ(gCAN_Block[0].can_id_extended, "1");
}

// The editor does not end without a word: the graph window's status line says what the close did.
TEST_F(DbEditWindow, APassingCheckSaysSoAndWhatItWroteInTheStatusLine)
{
    makeProject({11, 4});
    addBlock("Msg1", "0x100", "0");
    ASSERT_TRUE(gProjectOpen);
    kiv::graphwin::GraphWindowController& g = kiv::graphwin::graphWindow();
    // The mark is set by hand so that the last check means something: a passing check has to clear
    // it, not merely leave it unset.
    g.setCheckOpen(kiv::graphwin::ProjectDb::Can, true); // an earlier failed check
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    w->cbClose->click();
    QApplication::processEvents();
    ASSERT_EQ(kiv::candb::dbEditWindow(), nullptr);
    // Only the end of the status text is compared, as the open of the project may have written
    // lines before it.
    EXPECT_TRUE(g.state().status.endsWith(LNG_Get_Text(4210).arg("can_db_tables.c, can_db_tables.h") + "\r\n"))
        << g.state().status.toStdString();
    EXPECT_FALSE(g.checkOpen(kiv::graphwin::ProjectDb::Can));
}

// What happened in the editor before it is closed by the window button, and which line the graph
// window should then show.
struct CloseCase {
    const char* name;
    bool findings;   // a check that reports errors before the close
    bool typed;      // a cell typed before the close
    int line;        // the status line's text, 0 none
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class DbEditClose : public DbEditWindow, public ::testing::WithParamInterface<CloseCase> {};

// Closing by the window's own button skips the check. The sources must stay as they were, and if
// something is left unchecked or faulty, the status line says so and the CAN check stays marked as
// open.
TEST_P(DbEditClose, TheWindowButtonSaysTheTablesWereNotWritten)
{
    const CloseCase& c = GetParam();
    makeProject({11, 4});
    // 0x20000000 does not fit even 29 bits, so widening cannot help and the check has to report
    // it. 0x100 is fine as it is.
    addBlock(c.findings ? "TooBig" : "Msg1", c.findings ? "0x20000000" : "0x100", "0");
    ASSERT_TRUE(gProjectOpen);
    kiv::graphwin::GraphWindowController& g = kiv::graphwin::graphWindow();
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    const QString opened = tables("c");
    if (c.findings) {
        w->cbClose->click();
        QApplication::processEvents();
        ASSERT_EQ(kiv::candb::dbEditWindow(), w);
    }
    // Writes through the model, as a grid edit would, so the editor knows of the change. Raw SQL
    // would pass it by.
    if (c.typed)
        ASSERT_TRUE(w->Adodc1->setData(w->Adodc1->index(0, 2), "0x101"));
    // Taken after the check and the typed cell, so that the comparison below sees nothing but what
    // the close itself adds.
    const QString before = g.state().status;
    w->close();
    QApplication::processEvents();
    ASSERT_EQ(kiv::candb::dbEditWindow(), nullptr);
    EXPECT_EQ(tables("c"), opened);
    if (c.line) {
        // Exact equality: the close adds one line and no second one, even if findings and a typed
        // cell come together.
        EXPECT_EQ(g.state().status, before + LNG_Get_Text(int16_t(c.line)) + "\r\n");
        EXPECT_TRUE(g.checkOpen(kiv::graphwin::ProjectDb::Can));
    } else {
        EXPECT_EQ(g.state().status, before);
        EXPECT_FALSE(g.checkOpen(kiv::graphwin::ProjectDb::Can));
    }
}

// A failed check outranks later typing: 4212 is expected with and without a typed cell. 4213 is
// for a change that was never checked, and an untouched editor adds nothing.
INSTANTIATE_TEST_SUITE_P(Cases, DbEditClose,
                         ::testing::Values(CloseCase{"findings_open", true, false, 4212},
                                           CloseCase{"findings_then_typed", true, true, 4212},
                                           CloseCase{"typed_unchecked", false, true, 4213},
                                           CloseCase{"nothing_changed", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the step before the check directly, so the window stays open and its effect on the rows
// can be read alone. The hidden block is too wide as well but is not touched.
TEST_F(DbEditWindow, CloseDelayLeavesHiddenBlocksAndIdentifiersAlone)
{
    makeProject({10, 4});
    addBlock("HiddenWide", "0x900", "0", -1);
    addBlock("Both", "0x800", "0", 0, "0x7FF0");
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Close_Delay());
    // Text 4524 followed by eight dots is what the button shows while the check is under way; with
    // Close_Delay called alone, nothing sets it back.
    EXPECT_EQ(w->cbClose->text(), LNG_Get_Text(4524) + QString(8, u'.'));
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1);
    EXPECT_TRUE(b[0].contains("Both the CAN mask 0x7FF0 is too big")) << b[0].toStdString();
    kivtest::RawSql raw(canDbPath());
    // Widening changes the extended mark only. The identifier 0x800 keeps its spelling, and the
    // one box names the mask although both values are too big.
    EXPECT_EQ(raw.column("SELECT name || '=' || can_id_extended || '/' || can_id FROM CAN_BLOCK ORDER BY rowid"),
              QStringList({"HiddenWide=0/0x900", "Both=1/0x800"}));
}

// A failed check must leave the user where he was: the same window, the button usable under its
// normal caption, the editor's flag still up and the sources unchanged.
TEST_F(DbEditWindow, FindingsKeepTheWindowOpenAndWriteNothing)
{
    makeProject({11, 4});
    addBlock("TooBig", "0x20000000", "0");
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    const QString opened = tables("c");
    w->cbClose->click();
    QApplication::processEvents();
    ASSERT_EQ(kiv::candb::dbEditWindow(), w);
    EXPECT_EQ(w->cbClose->text(), "Check and close");
    EXPECT_TRUE(w->cbClose->isEnabled());
    EXPECT_EQ(tables("c"), opened) << "the tables stay as the open wrote them";
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1) << b.join("\n").toStdString();
    EXPECT_TRUE(b[0].contains("TooBig")) << b[0].toStdString();
    EXPECT_EQ(gDBEditOpen, 1);
}

TEST_F(DbEditWindow, ReloadFailureShows817AndClearsTheLenientSwitch)
{
    makeProject({11, 4});
    addBlock("Msg1", "0x100", "0");
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    // With this file gone, the check's reload of the I/O definitions fails although the block
    // itself is in order.
    ASSERT_TRUE(QFile::remove(station.ioDb));
    w->cbClose->click();
    QApplication::processEvents();
    ASSERT_EQ(kiv::candb::dbEditWindow(), w);
    EXPECT_TRUE(boxes().contains("cbClose: DB_ADO_Read_CANDP_IODEF_ALL fail!")) << boxes().join("\n").toStdString();
    EXPECT_EQ(w->cbClose->text(), "Check and close");
    // The switch has to come down on the failure path too, not only after a good reload.
    EXPECT_EQ(gCANDP_Reload_Lenient, 0);
}

TEST_F(DbEditWindow, TheLenientReloadTakesUnreadableNumbersAsZero)
{
    makeProject({11, 4});
    addBlock("Msg1", "0x100", "0");
    addDataPoint("dp1", "Msg1");
    {
        kivtest::RawSql raw(canDbPath());
        // SQLite keeps text that is no number even in a numeric column, so the reload meets a
        // value it cannot convert.
        ASSERT_TRUE(raw.exec("UPDATE CAN_DP SET offset = 'x1'"));
    }
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    w->cbClose->click();
    QApplication::processEvents();
    // The data point was added after the project's open, so a count of at least 1 shows that the
    // reload really took place and that the bad offset did not stop it.
    ASSERT_GE(gCAN_DP_Count, 1);
    EXPECT_EQ(gCAN_DP[0].offset, 0.0);
    EXPECT_EQ(gCANDP_Reload_Lenient, 0);
}

TEST_F(DbEditWindow, ARefusedCommitKeepsTheWindowOpenWithoutReloading)
{
    makeProject({11, 4});
    addBlock("Wide", "0x800", "0");
    {
        kivtest::RawSql raw(canDbPath());
        // The trigger refuses each change of can_id_extended, and only that column, so the
        // widening of the block Wide fails when it is stored.
        ASSERT_TRUE(raw.exec("CREATE TRIGGER no_ext BEFORE UPDATE OF can_id_extended ON CAN_BLOCK "
                             "BEGIN SELECT RAISE(ABORT, 'extended refused'); END"));
    }
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    const QString opened = tables("c");
    ASSERT_EQ(gCAN_Block_Count, 0) << "the open came before the block";
    w->cbClose->click();
    QApplication::processEvents();
    ASSERT_EQ(kiv::candb::dbEditWindow(), w);
    EXPECT_EQ(w->cbClose->text(), "Check and close");
    EXPECT_EQ(gCAN_Block_Count, 0); // no reload
    const QStringList b = boxes();
    // First the note about the widening, then the database's refusal with the trigger's own words.
    ASSERT_EQ(b.size(), 2) << b.join("\n").toStdString();
    EXPECT_TRUE(b[1].contains("extended refused"));
    EXPECT_EQ(tables("c"), opened) << "the tables stay as the open wrote them";
}

// Failing to write the sources differs from a failed check: the database is in order by then, so
// the error is shown and the window still closes.
TEST_F(DbEditWindow, AWriterFailureIsReportedAndTheWindowCloses)
{
    makeProject({11, 4});
    addBlock("Msg1", "0x100", "0");
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    // A plain file takes the place of the src folder. The reload is not affected, only the writing
    // of the two tables.
    ASSERT_TRUE(QDir(folder + "/src").removeRecursively());
    QFile blocker(folder + "/src");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // src is a file: nothing can be written below it
    blocker.close();
    w->cbClose->click();
    QApplication::processEvents();
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1) << b.join("\n").toStdString();
    EXPECT_TRUE(b[0].contains("ERROR: \"")) << b[0].toStdString();
    EXPECT_EQ(kiv::candb::dbEditWindow(), nullptr);
    EXPECT_EQ(gDBEditOpen, 0);
}

// The editor and the module test exclude each other. The button is blocked while the editor is
// loaded and comes back on unload, but only if there is a module test window to open.
TEST_F(DbEditWindow, TheSystemWindowsModuleTestButtonIsDisabledWhileTheEditorIsLoaded)
{
    makeProject({11, 4});
    // Registers a placeholder opener, so the module test window counts as available when the
    // button's state is restored.
    kivtest::setWindowPlaceholder(kiv::windows::Window::frmModultestEdit);
    kiv::flasher::installSystemWindow();
    frmSystem_Show();
    frmSystem* s = kiv::flasher::systemWindow();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(gFlasherVisible, 1);
    // Enabled by hand, so that the disabled state seen next can only come from the opening of the
    // editor.
    s->cbModultest->setEnabled(true);
    ASSERT_NE(open(), nullptr);
    EXPECT_FALSE(s->cbModultest->isEnabled());
    kiv::candb::unloadDbEditWindow();
    QApplication::processEvents();
    EXPECT_TRUE(s->cbModultest->isEnabled());
    // a module test window not built yet keeps its button disabled
    kiv::windows::setWindowOpener(kiv::windows::Window::frmModultestEdit, {});
    ASSERT_NE(open(), nullptr);
    kiv::candb::unloadDbEditWindow();
    QApplication::processEvents();
    EXPECT_FALSE(s->cbModultest->isEnabled());
    frmSystem_Unload();
    QApplication::processEvents();
}

struct TabCase {
    const char* name;
    int version;
    int family;
    // 100 and above means the gateway grid, and the rest is the column: 101 is column 1 of
    // DataGrid3, 9 is column 9 of DataGrid1.
    int fromColumn;
    int toRow;
    int toColumn;
};
void PrintTo(const TabCase& c, std::ostream* os) { *os << c.name; }
class DbEditTab : public DbEditWindow, public ::testing::WithParamInterface<TabCase> {};
// Presses Tab once in the first row and looks where the cursor lands. This ties the wrap columns
// of the rules to the behaviour of the real grid.
TEST_P(DbEditTab, TabWrapsFromTheWrapColumn)
{
    const TabCase& c = GetParam();
    makeProject({c.version, c.family});
    addBlock("Msg1", "0x100", "0");
    addBlock("Msg2", "0x101", "0");
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    QTableView* g = c.fromColumn >= 100 ? w->DataGrid3 : w->DataGrid1;
    const int from = c.fromColumn % 100;
    if (g == w->DataGrid3) {
        kivtest::RawSql raw(canDbPath());
        ASSERT_TRUE(raw.exec("INSERT INTO CAN_GATEWAY (input_bus_id, output_bus_id) VALUES ('CAN_BUS_0', 'CAN_BUS_1')"));
        // The row was added behind the open window, so the model has to read the table again
        // before row 0 can be selected.
        w->Adodc3->reload();
    }
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, from));
    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_EQ(g->currentIndex().row(), c.toRow);
    EXPECT_EQ(g->currentIndex().column(), c.toColumn);
}
// At version 9, Tab in column 8 moves on to 9, and in 9 it goes to the next row. At version 11 it
// already wraps at 12. On family 2 column 0 is hidden, so the landing place is the name in column
// 1.
INSTANTIATE_TEST_SUITE_P(
    Grids, DbEditTab,
    ::testing::Values(TabCase{"v9MaskWraps", 9, 4, 9, 1, 0}, TabCase{"v9BeforeMaskMovesOn", 9, 4, 8, 0, 9},
                      TabCase{"v11MuxLengthWraps", 11, 4, 12, 1, 0}, TabCase{"family2LandsOnName", 11, 2, 9, 1, 1},
                      TabCase{"gatewayOutputWraps", 11, 4, 101, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is removed after the project was opened, so only the editor's own connection fails. The
// window still loads and raises its flag, and the grids offer no rows at all, not even the empty
// one for a new record.
TEST_F(DbEditWindow, ADatabaseThatCannotBeOpenedIsNamedAndTheGridsStayEmpty)
{
    makeProject({11, 4});
    ASSERT_TRUE(QFile::remove(canDbPath()));
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1);
    EXPECT_TRUE(b[0].startsWith("Form_Load: The CAN database could not be opened: ")) << b[0].toStdString();
    EXPECT_TRUE(b[0].contains("CAN_DP.mdb"));
    EXPECT_EQ(w->Adodc1->rowCount(), 0);
    EXPECT_EQ(w->Adodc2->rowCount(), 0);
    EXPECT_EQ(gDBEditOpen, 1);
}

// The column captions, the check-and-close note and the window's texts come from the text
// table in the language of the run: no English captions in a German window.
TEST_F(DbEditWindow, ColumnCaptionsAreInTheLanguageOfTheRun)
{
    // A caption's column, its number in the text table and its expected wording in both languages.
    struct Shown { int column; int16_t id; const char* de; const char* en; };
    const Shown blocks[] = {{1, 4501, "Name", "Name"},
                            {3, 4502, "Erweitert", "Extended"},
                            {4, 4503, "Sendeperiode max [ms]", "Send period max [ms]"}};
    const Shown points[] = {{0, 4515, "Variablenname", "Variable name"}, {5, 4516, "Datenformat", "Data format"}};
    // Version 9 is chosen because version 11 on family 4 shortens the caption of column 3, which
    // would not match the long wording expected here.
    makeProject({9, 4});
    // 1 is German, 2 is English. The window is opened afresh for each, so its captions are built
    // under the language just set.
    for (int lng : {1, 2}) {
        SCOPED_TRACE(lng);
        kivtest::profiles::language(int16_t(lng));
        frmDB_Edit* w = open();
        ASSERT_NE(w, nullptr);
        for (const Shown& c : blocks) {
            EXPECT_FALSE(w->DataGrid1->isColumnHidden(c.column)) << c.id;
            EXPECT_EQ(w->Adodc1->headerData(c.column, Qt::Horizontal).toString(), QString::fromUtf8(lng == 1 ? c.de : c.en));
            // Compared twice on purpose: the literal catches a wrong entry in the text table, the
            // table lookup catches a caption that is fixed in the code.
            EXPECT_EQ(w->Adodc1->headerData(c.column, Qt::Horizontal).toString(), kiv::texts::textFor(c.id, lng));
        }
        for (const Shown& c : points)
            EXPECT_EQ(w->Adodc2->headerData(c.column, Qt::Horizontal).toString(), QString::fromUtf8(lng == 1 ? c.de : c.en));
        kiv::candb::setCheckingPauseMs(0);
        EXPECT_TRUE(w->Close_Delay());
        EXPECT_EQ(w->cbClose->text(), kiv::texts::textFor(4524, lng) + QString(8, u'.'));
        // Close_Delay alone does not close the window, so it is unloaded here before the next
        // language.
        kiv::candb::unloadDbEditWindow();
        QApplication::processEvents();
    }
}

// The window is made smaller than its content so that both scroll bars have a range. A small step
// is a fifth of the visible extent, at least 1: a page of 450 would give 90.
TEST_F(DbEditWindow, ScrollBarsStepByTheVisibleExtentAndAFifth)
{
    makeProject({11, 4});
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    w->resize(500, 400);
    QApplication::processEvents();
    EXPECT_GT(w->HScroll1->maximum(), 0);
    EXPECT_GT(w->VScroll1->maximum(), 0);
    EXPECT_EQ(w->HScroll1->singleStep(), std::max(1, w->HScroll1->pageStep() / 5));
    w->HScroll1->setValue(w->HScroll1->maximum());
    // The content is moved inside the window, so at the right end its left edge lies at a negative
    // position.
    EXPECT_LT(w->Picture1->x(), 0); // the content moved
}

} // namespace

// ---- a new block typed in, as a user types it ----

namespace {

// Input at a control's place in its top-level window, as the window system delivers it.
QWindow* topWindow(QWidget* w)
{
    QWidget* top = w->window();
    return top->windowHandle();
}
// The window's scroll bars moved so that the point of the control is in sight, as a user
// scrolls a window larger than the screen.
void bringIntoSight(QWidget* control, QPoint at)
{
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget()) {
            const QPoint inside = control->mapTo(area->widget(), at);
            area->ensureVisible(inside.x(), inside.y(), 40, 20);
        }
    QApplication::processEvents();
}
// Scrolls in two stages, first the table to the cell, then the window to the table. The click
// position is computed only after both, as each of them can move the cell.
void clickCell(QTableView* view, int row, int column)
{
    const QModelIndex i = view->model()->index(row, column);
    view->scrollTo(i);
    QApplication::processEvents();
    bringIntoSight(view->viewport(), view->visualRect(i).center());
    const QPoint at = view->viewport()->mapTo(view->window(), view->visualRect(i).center());
    QTest::mouseClick(topWindow(view), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}
// Clicks the cell, types the text key by key and commits with Return. No editor is opened
// explicitly; the grid has to start one on the first key. Only Latin-1 characters can be typed
// this way.
void typeIntoCell(QTableView* view, int row, int column, const QString& text)
{
    clickCell(view, row, column);
    for (QChar c : text)
        QTest::keyClick(topWindow(view), char(c.toLatin1()));
    QTest::keyClick(topWindow(view), Qt::Key_Return);
    QApplication::processEvents();
}
QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}
// The same route as clickCell: scroll into sight first, then click through the top-level window,
// so the button must be reachable for a user.
void clickButton(QWidget* b)
{
    bringIntoSight(b, b->rect().center());
    QTest::mouseClick(topWindow(b), Qt::LeftButton, {}, b->mapTo(b->window(), b->rect().center()));
    QApplication::processEvents();
}

// Where the block's table comes from: the template's catalogue (with column defaults) or an
// older file whose columns have none.
struct NewBlockCase {
    const char* name;
    // False replaces CAN_BLOCK by a table in which only hide has a default, so the values of the
    // hidden columns must come from the editor.
    bool columnDefaults;
};
void PrintTo(const NewBlockCase& c, std::ostream* os) { *os << c.name; }

} // namespace

class DbEditNewBlock : public DbEditWindow, public ::testing::WithParamInterface<NewBlockCase> {};

// Enters a block and a data point by mouse and keyboard only, then follows them into the database,
// the generated sources and a C compiler. Values the user cannot see or type must be filled in, or
// the check or the compiler would object.
TEST_P(DbEditNewBlock, HoldsTheHiddenDefaultsPassesTheCheckAndItsTablesCompile)
{
    makeProject({11, 2}); // HCS08: bus, gateway and multiplexer columns hidden
    if (!GetParam().columnDefaults) {
        kivtest::RawSql raw(canDbPath());
        ASSERT_TRUE(raw.exec("DROP TABLE CAN_BLOCK"));
        ASSERT_TRUE(raw.exec("CREATE TABLE CAN_BLOCK (name TEXT, can_id TEXT, can_id_extended TEXT, "
                             "send_Period_ms_max TEXT, send_Period_ms_min TEXT, data_length TEXT, send TEXT, "
                             "can_id_mask TEXT, can_bus TEXT, can_bus_gw TEXT, hide INTEGER DEFAULT 0, "
                             "mux_start TEXT, mux_length TEXT, mux_val TEXT)"))
            << raw.lastError().toStdString();
    }
    frmDB_Edit* w = open();
    ASSERT_NE(w, nullptr);
    // Confirms that the columns whose defaults are checked further down really cannot be typed
    // into here.
    for (int c : {0, 8, 11, 12, 13})
        EXPECT_TRUE(w->DataGrid1->isColumnHidden(c)) << c;
    // the block, cell by cell in the empty last row and then in the row it became
    typeIntoCell(w->DataGrid1, 0, 1, "STATUS");
    // The name alone is enough to store the row. From then on row 0 is a stored record, and the
    // remaining cells are typed into that one.
    ASSERT_EQ(w->Adodc1->storedRowCount(), 1) << boxes().join("\n").toStdString();
    // Chosen to pass the check without a message: 0x180 lies below the 11-bit limit of 0x7FF, so
    // the 0 for standard can stay.
    const std::pair<int, const char*> cells[] = {{2, "0x180"}, {3, "0"}, {4, "100"}, {5, "0"}, {6, "8"}, {7, "1"}};
    for (const auto& [column, text] : cells)
        typeIntoCell(w->DataGrid1, 0, column, text);
    // the data point
    const std::pair<int, const char*> dp[] = {{1, "STATUS"}, {2, "0"}, {3, "16"}};
    typeIntoCell(w->DataGrid2, 0, 0, "Speed");
    ASSERT_EQ(w->Adodc2->storedRowCount(), 1) << boxes().join("\n").toStdString();
    for (const auto& [column, text] : dp)
        typeIntoCell(w->DataGrid2, 0, column, text);
    {
        kivtest::RawSql raw(canDbPath());
        // In SQL, joining text with NULL gives NULL, so a single hidden column left unset spoils
        // the whole string and the comparison fails.
        EXPECT_EQ(raw.column("SELECT can_bus || '|' || can_bus_gw || '|' || mux_start || '|' || mux_length || '|' || "
                             "mux_val FROM CAN_BLOCK"),
                  QStringList{"0|NONE|0|0|0"});
        EXPECT_EQ(raw.column("SELECT name || '|' || can_id || '|' || data_length FROM CAN_BLOCK"),
                  QStringList{"STATUS|0x180|8"});
    }
    clickButton(w->cbClose);
    // No box at all: neither a widening note nor a finding, in both kinds of table.
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_EQ(kiv::candb::dbEditWindow(), nullptr);

    const QString c = folder + "/src/can_db_tables.c", h = folder + "/src/can_db_tables.h";
    const QString cText = fileText(c), hText = fileText(h);
    EXPECT_TRUE(cText.contains("0x180")) << cText.toStdString();
    EXPECT_TRUE(hText.contains("STATUS")) << hText.toStdString();
    EXPECT_TRUE(hText.contains("Speed")) << hText.toStdString();
    // the written tables compile beside the library's CAN headers (their stand-ins)
    QProcess gcc;
    // Compiles without linking. With -Wall and -Werror a mere warning in the generated code fails
    // the test. The object file goes into the project folder.
    gcc.start("gcc", {"-std=c99", "-Wall", "-Werror", "-c", c, "-I", folder + "/src", "-I",
                      QStringLiteral(KIV_SOURCE_DIR "/tests/codegen/c_stubs"), "-o", folder + "/can_db_tables.o"});
    // Also false when gcc could not be started, so a machine without the compiler fails here and
    // not on the exit code.
    ASSERT_TRUE(gcc.waitForFinished(60000));
    EXPECT_EQ(gcc.exitCode(), 0) << gcc.readAllStandardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, DbEditNewBlock,
                         ::testing::Values(NewBlockCase{"TemplateTable", true}, NewBlockCase{"TableWithoutDefaults", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every shown column of the three grids is as wide as its caption ("Sender", "Datenformat")
// and its widest cell, in both languages and both data-point views, and after a longer name
// was typed into a block's cell.
TEST_F(DbEditWindow, EachColumnShowsItsCaptionAndItsWidestCellWhole)
{
    makeProject({11, 4});
    addBlock("Msg1", "0x100", "0");
    addDataPoint("Motordrehzahl_vorne_links_gefiltert", "Msg1");
    for (int lng : {1, 2}) {
        SCOPED_TRACE(lng);
        kivtest::profiles::language(int16_t(lng));
        frmDB_Edit* w = open();
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        // The standard view is active after the open, so the module-test view comes first; that
        // way both clicks really switch the layout.
        for (QRadioButton* view : {w->opVisual[1], w->opVisual[0]}) {
            QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
            QApplication::processEvents();
            ASSERT_TRUE(view->isChecked());
            EXPECT_TRUE(w->DataGrid1->isVisible() && w->DataGrid2->isVisible());
            for (QTableView* g : {w->DataGrid1, w->DataGrid2, w->DataGrid3})
                if (g->isVisible())
                    EXPECT_EQ(kivtest::cutColumns(g).join(u'\n').toStdString(), "") << g->objectName().toStdString();
        }
        // a name longer than its column was, typed into the cell
        QTableView* g = w->DataGrid1;
        const QModelIndex cell = w->Adodc1->index(0, 1);
        g->scrollTo(cell);
        const QString longer = QStringLiteral("Antrieb_Status_Botschaft_Hinterachse_links");
        // A guard for the test itself: if the long name already fitted, the column would not have
        // to grow and the check after the edit would prove nothing.
        ASSERT_GT(QFontMetrics(g->font()).horizontalAdvance(longer), g->columnWidth(1)) << "longer than the column is";
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
        g->edit(cell);
        QLineEdit* e = nullptr;
        for (QLineEdit* c : g->viewport()->findChildren<QLineEdit*>())
            if (c->isVisible())
                e = c;
        ASSERT_NE(e, nullptr);
        e->selectAll();
        QTest::keyClicks(e, longer);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
        // The first pass lets the delegate commit the text; the second one takes up events that
        // the commit has posted in turn.
        QApplication::processEvents();
        ASSERT_EQ(w->Adodc1->data(cell).toString(), longer);
        EXPECT_EQ(kivtest::cutColumns(g).join(u'\n').toStdString(), "") << "after the edit";
        kiv::candb::unloadDbEditWindow();
        QApplication::processEvents();
        kivtest::RawSql raw(canDbPath());
        // The typed name is now in the database. Without this reset the second language would open
        // with the column already wide enough, and the guard above would fail.
        ASSERT_TRUE(raw.exec("UPDATE CAN_BLOCK SET name = 'Msg1'"));
        ASSERT_TRUE(raw.exec("UPDATE CAN_DP SET CAN_Block_Name = 'Msg1'"));
    }
}
