// The grid model over a real SQLite file: reading, writing by rowid, new rows, deletes,
// refusals; the Tab wrap and the header hints on an offscreen view.
#include "graph/editors/grid/grid_hints.h"
#include "graph/editors/grid/grid_model.h"
#include "graph/editors/grid/grid_row_delete.h"
#include "graph/editors/grid/grid_rules.h"
#include "graph/editors/grid/grid_tab_wrap.h"
#include "projectdb/dbaccess/db_connection.h"
#include "shell/dialogs/cls_tooltip.h"
#include "tests/editors/editors_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using kiv::grid::GridColumn;
using kiv::grid::GridModel;
using kiv::grid::GridSpec;

namespace {

// Gives each test a version 10 database with three CAN_BLOCK rows, one CAN_DP row and conn open on
// it. The model writes through conn, while the tests read back through a RawSql of their own, so
// they compare what reached the file and not what the model holds in memory.
class GridModelTest : public kivtest::EditorsTest {
protected:
    void SetUp() override
    {
        EditorsTest::SetUp();
        makeCanDb(10);
        kivtest::RawSql raw(canDbPath());
        // rowids 1..3; the second is hidden
        ASSERT_TRUE(raw.exec("INSERT INTO CAN_BLOCK (name, can_id, can_id_extended, hide) VALUES ('A','0x100','0',0)"));
        // Because of this row a grid row number is not a rowid: with the hide filter on, model row
        // 0 is A (rowid 1) and model row 1 is C (rowid 3).
        ASSERT_TRUE(raw.exec("INSERT INTO CAN_BLOCK (name, can_id, can_id_extended, hide) VALUES ('B','0x200','0',-1)"));
        ASSERT_TRUE(raw.exec("INSERT INTO CAN_BLOCK (name, can_id, can_id_extended, hide) VALUES ('C','0x300','0',0)"));
        // output_format and hide are not given here and take the table's defaults; the new-row
        // test relies on that.
        ASSERT_TRUE(raw.exec("INSERT INTO CAN_DP (variable_Name, CAN_Block_Name, bit_start, bit_length, factor, offset) "
                             "VALUES ('v1','A',0,8,1,0)"));
        ASSERT_TRUE(conn.open(canDbPath())) << conn.lastError().text.toStdString();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the connection is closed before the base fixture resets the
        // shared state.
        conn.close();
        EditorsTest::TearDown();
    }
    // Key_Index is not in the table of this layout, so column 3 stands for a field the database
    // lacks. With hide false, hideField stays unset and the hidden row B is read as well.
    GridSpec blocks(bool hide = true)
    {
        GridSpec s;
        s.table = "CAN_BLOCK";
        s.columns = {{"name"}, {"can_id"}, {"can_id_extended"}, {"Key_Index"}};
        if (hide)
            s.hideField = "hide";
        return s;
    }
    // The cell cases address these columns by number: 2 is bit_start, 4 is factor, 5 is
    // output_format. newRowValues also names offset, which is not a column of the grid, so a new
    // row can get values for fields the user does not see.
    GridSpec dataPoints()
    {
        GridSpec s;
        s.table = "CAN_DP";
        s.columns = {{"variable_Name"}, {"CAN_Block_Name"}, {"bit_start"}, {"bit_length"}, {"factor"}, {"output_format"}};
        s.newRowValues = {{"factor", 1.0}, {"offset", 0.0}};
        return s;
    }
    QString cell(GridModel& m, int r, int c) { return m.data(m.index(r, c)).toString(); }
    // Qt makes cell editors children of the view's viewport. A closed editor is deleted later and
    // may still be found there, so only a visible one counts; null means that no cell is being
    // edited.
    static QLineEdit* openEditor(QTableView& view)
    {
        for (QLineEdit* e : view.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // The models are locals of the test bodies, so they are gone before TearDown closes this
    // connection.
    kiv::db::DbConnection conn;
};

TEST_F(GridModelTest, ReadsVisibleRowsAndAnEmptyRowForNewOnes)
{
    GridModel m;
    ASSERT_TRUE(m.open(conn, blocks()));
    EXPECT_EQ(m.storedRowCount(), 2);
    // Two stored rows and the empty row for new entries, which comes last and so has index 2.
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_TRUE(m.isNewRow(2));
    EXPECT_EQ(cell(m, 0, 0), "A");
    EXPECT_EQ(cell(m, 1, 0), "C");
    EXPECT_EQ(m.rowid(1), 3);
    // A column whose field is absent keeps its place, so later column numbers do not shift, but it
    // cannot be edited.
    EXPECT_FALSE(m.columnPresent(3));
    EXPECT_FALSE(m.flags(m.index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_EQ(m.headerData(2, Qt::Vertical).toString(), "*");

    // Opening the same model again replaces its content: three rows with B, not the earlier two
    // plus three.
    ASSERT_TRUE(m.open(conn, blocks(false)));
    EXPECT_EQ(m.storedRowCount(), 3);
}

// A hide field that the table lacks switches the filter off instead of failing the open, so B is
// read too.
TEST_F(GridModelTest, HideFilterReadsAllRowsOfATableWithoutTheField)
{
    GridSpec s = blocks();
    s.hideField = "no_such_field";
    GridModel m;
    ASSERT_TRUE(m.open(conn, s));
    EXPECT_EQ(m.storedRowCount(), 3);
}

// A failed open leaves the model without rows, not even the empty one for new entries.
TEST_F(GridModelTest, MissingTableFailsWithTheLayersText)
{
    GridSpec s;
    s.table = "CAN_NOTHING";
    GridModel m;
    EXPECT_FALSE(m.open(conn, s));
    EXPECT_TRUE(m.lastError().text.contains("CAN_NOTHING"));
    EXPECT_EQ(m.rowCount(), 0);
}

TEST_F(GridModelTest, CommittedCellIsWrittenToItsRowOnly)
{
    GridModel m;
    ASSERT_TRUE(m.open(conn, blocks()));
    // Model row 1 is C, so the write has to go to rowid 3. Had the row number been used to find
    // the record, B's 0x200 would have changed instead.
    ASSERT_TRUE(m.setData(m.index(1, 1), "0x7FF"));
    kivtest::RawSql raw(canDbPath());
    EXPECT_EQ(raw.column("SELECT can_id FROM CAN_BLOCK ORDER BY rowid"), QStringList({"0x100", "0x200", "0x7FF"}));
    EXPECT_EQ(cell(m, 1, 1), "0x7FF");
}

TEST_F(GridModelTest, ValuesWithQuotesAndSqlAreStoredAsTyped)
{
    GridModel m;
    ASSERT_TRUE(m.open(conn, blocks()));
    // The quote would end a string literal if the value were pasted into the statement. It has to
    // come back from the file unchanged, and CAN_DP must still hold its one row.
    const QString nasty = "x'); DROP TABLE CAN_DP; --";
    ASSERT_TRUE(m.setData(m.index(0, 0), nasty));
    kivtest::RawSql raw(canDbPath());
    EXPECT_EQ(raw.scalar("SELECT name FROM CAN_BLOCK WHERE rowid = 1").toString(), nasty);
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM CAN_DP").toInt(), 1);
}

// One value typed into the single CAN_DP row. For a refused value, stored is the old content,
// since nothing may have been written.
struct CellCase {
    const char* name;
    int column;        // in dataPoints()
    const char* typed;
    bool accepted;
    const char* stored; // as text, "<null>" for Null
};
// GoogleTest finds this by its name and parameter types, and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class GridCellCases : public GridModelTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(GridCellCases, TypedValueIsStoredOrRefusedKeepingTheOldOne)
{
    const CellCase& c = GetParam();
    GridModel m;
    ASSERT_TRUE(m.open(conn, dataPoints()));
    QSignalSpy refused(&m, &GridModel::writeRefused);
    // Read before the write, so that a refusal can be checked to leave the shown text as it was.
    const QString before = cell(m, 0, c.column);
    EXPECT_EQ(m.setData(m.index(0, c.column), QString::fromUtf8(c.typed)), c.accepted);
    kivtest::RawSql raw(canDbPath());
    const QString field = m.fieldName(c.column);
    const QStringList now = raw.column("SELECT \"" + field + "\" FROM CAN_DP");
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now[0], QString::fromUtf8(c.stored));
    // A refusal gives one signal with a message that is not empty; an accepted value gives none.
    EXPECT_EQ(refused.count(), c.accepted ? 0 : 1);
    if (!c.accepted) {
        EXPECT_EQ(cell(m, 0, c.column), before);
        EXPECT_FALSE(refused.at(0).at(0).toString().isEmpty());
    }
}

// The row starts with bit_start 0 and factor 1. Blanks around a number are dropped, a decimal
// comma is taken (\"2,5\" is stored as 2.5), and 1.5 is refused for an integer field rather than
// rounded. Empty input means Null where the field allows it, as bit_start does, but is refused for
// factor, which is NOT NULL. The lambda turns the case names into test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cells, GridCellCases,
    ::testing::Values(CellCase{"integer", 2, "12", true, "12"}, CellCase{"integerBlanks", 2, " 7 ", true, "7"},
                      CellCase{"integerFraction", 2, "1.5", false, "0"}, CellCase{"integerText", 2, "abc", false, "0"},
                      CellCase{"integerEmptyIsNull", 2, "", true, "<null>"}, CellCase{"realComma", 4, "2,5", true, "2.5"},
                      CellCase{"realText", 4, "x", false, "1"}, CellCase{"realNotNullEmpty", 4, "", false, "1"},
                      CellCase{"text", 5, "HEX", true, "HEX"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridModelTest, TypingIntoTheEmptyRowAddsARowWithDefaults)
{
    GridModel m;
    ASSERT_TRUE(m.open(conn, dataPoints()));
    QSignalSpy added(&m, &GridModel::rowAdded);
    ASSERT_EQ(m.rowCount(), 2);
    // Leaving the empty row without typing counts as success, so no refusal is reported and no
    // record is made.
    EXPECT_TRUE(m.setData(m.index(1, 1), "")); // nothing typed: no row
    EXPECT_EQ(m.storedRowCount(), 1);
    ASSERT_TRUE(m.setData(m.index(1, 0), "v2"));
    EXPECT_EQ(added.count(), 1);
    // The signal carries the model row of the new record: 1, the place where the empty row was.
    EXPECT_EQ(added.at(0).at(0).toInt(), 1);
    EXPECT_EQ(m.storedRowCount(), 2);
    // The empty row has become a stored one and a fresh empty row follows it, so two stored rows
    // make a row count of 3.
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(cell(m, 1, 5), "DEC"); // column default
    EXPECT_EQ(cell(m, 1, 4), "1");   // the grid's own new-row value
    kivtest::RawSql raw(canDbPath());
    // In SQLite a Null in any operand makes the whole || result Null, so this also shows that all
    // four fields are filled. offset came from newRowValues and hide from the table's default. The
    // real 1 reads as 1.0 here, where the model shows 1.
    EXPECT_EQ(raw.column("SELECT variable_Name || '/' || factor || '/' || offset || '/' || hide FROM CAN_DP ORDER BY rowid"),
              QStringList({"v1/1.0/0.0/0", "v2/1.0/0.0/0"}));
    // the new row is an ordinary row now
    ASSERT_TRUE(m.setData(m.index(1, 2), "16"));
    // The second edit has to change the record just inserted, which needs its rowid in the model
    // without a reload.
    EXPECT_EQ(raw.scalar("SELECT bit_start FROM CAN_DP WHERE variable_Name = 'v2'").toInt(), 16);
}

TEST_F(GridModelTest, RefusedNewRowAddsNothing)
{
    GridSpec s = dataPoints();
    s.newRowValues.clear(); // factor NOT NULL without a value
    GridModel m;
    ASSERT_TRUE(m.open(conn, s));
    QSignalSpy refused(&m, &GridModel::writeRefused);
    // The insert breaks the NOT NULL rule of factor. The edit fails as a whole: one signal, no
    // extra row in the model and none in the table.
    EXPECT_FALSE(m.setData(m.index(1, 0), "v2"));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(m.storedRowCount(), 1);
    kivtest::RawSql raw(canDbPath());
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM CAN_DP").toInt(), 1);
}

// A column can be locked in the spec or later through setLocked. The flags keep the view from
// opening an editor, and setData refuses by itself as well, so code that skips the flags cannot
// write either.
TEST_F(GridModelTest, LockedColumnIsNotWritten)
{
    GridSpec s = blocks();
    s.columns[1].locked = true;
    GridModel m;
    ASSERT_TRUE(m.open(conn, s));
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 1), "0x1"));
    m.setLocked(2, true);
    EXPECT_FALSE(m.setData(m.index(0, 2), "1"));
    kivtest::RawSql raw(canDbPath());
    // The two fields joined: 0x100 and 0 give 0x1000, so both still have their old values.
    EXPECT_EQ(raw.scalar("SELECT can_id || can_id_extended FROM CAN_BLOCK WHERE rowid = 1").toString(), "0x1000");
}

TEST_F(GridModelTest, RefusalByTheDatabaseShowsItsMessage)
{
    {
        kivtest::RawSql raw(canDbPath());
        // The trigger stands for a rule that only the database knows. Its text must reach the user
        // through writeRefused, and the cell must show A again.
        ASSERT_TRUE(raw.exec("CREATE TRIGGER no_z BEFORE UPDATE ON CAN_BLOCK WHEN NEW.name = 'Z' "
                             "BEGIN SELECT RAISE(ABORT, 'names Z refused'); END"));
    }
    GridModel m;
    ASSERT_TRUE(m.open(conn, blocks()));
    QSignalSpy refused(&m, &GridModel::writeRefused);
    EXPECT_FALSE(m.setData(m.index(0, 0), "Z"));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_TRUE(refused.at(0).at(0).toString().contains("names Z refused"));
    EXPECT_EQ(cell(m, 0, 0), "A");
}

TEST_F(GridModelTest, DeletesSelectedRowsInOneTransaction)
{
    GridModel m;
    ASSERT_TRUE(m.open(conn, blocks(false)));
    {
        kivtest::RawSql raw(canDbPath());
        ASSERT_TRUE(raw.exec("CREATE TRIGGER keep_c BEFORE DELETE ON CAN_BLOCK WHEN OLD.name = 'C' "
                             "BEGIN SELECT RAISE(ABORT, 'C stays'); END"));
    }
    QSignalSpy refused(&m, &GridModel::writeRefused);
    // A could be deleted but the trigger stops C. The two belong together, so A's delete is rolled
    // back too: three rows remain, and there is one message for the whole call.
    EXPECT_FALSE(m.deleteRows({0, 2}));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(m.storedRowCount(), 3);
    kivtest::RawSql raw(canDbPath());
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM CAN_BLOCK").toInt(), 3);

    // Rows may come unsorted, twice or out of range. Here 0 counts once, 3 is the empty row and -1
    // is no row, so the last two are passed over. B and A go and C stays, so its trigger does not
    // fire.
    EXPECT_TRUE(m.deleteRows({1, 0, 0, 3, -1}));
    EXPECT_EQ(m.storedRowCount(), 1);
    EXPECT_EQ(cell(m, 0, 0), "C");
    EXPECT_EQ(raw.column("SELECT name FROM CAN_BLOCK"), QStringList({"C"}));
}

TEST_F(GridModelTest, ReloadShowsChangesMadeElsewhere)
{
    GridModel m;
    ASSERT_TRUE(m.open(conn, blocks()));
    {
        kivtest::RawSql raw(canDbPath());
        // This clears the hide mark of B behind the model's back; after the reload the count goes
        // from 2 to 3.
        ASSERT_TRUE(raw.exec("UPDATE CAN_BLOCK SET hide = 0"));
    }
    ASSERT_TRUE(m.reload());
    EXPECT_EQ(m.storedRowCount(), 3);
}

struct ColumnAtCase {
    int x;
    int expected;
};
void PrintTo(const ColumnAtCase& c, std::ostream* os) { *os << "x=" << c.x; }
class GridColumnAt : public ::testing::TestWithParam<ColumnAtCase> {};
TEST_P(GridColumnAt, HiddenColumnsTakeNoWidth)
{
    // widths 100, (hidden 50), 200, 300
    EXPECT_EQ(kiv::grid::columnAt(GetParam().x, {100, 50, 200, 300}, {false, true, false, false}), GetParam().expected);
}
// A column owns its left edge but not its right one: 0 to 99 is column 0, 100 to 299 is column 2
// because the hidden column 1 takes no room, and 300 to 599 is column 3. Left of 0 and from 600 on
// there is no column, hence -1.
INSTANTIATE_TEST_SUITE_P(Columns, GridColumnAt,
                         ::testing::Values(ColumnAtCase{-1, -1}, ColumnAtCase{0, 0}, ColumnAtCase{99, 0},
                                           ColumnAtCase{100, 2}, ColumnAtCase{299, 2}, ColumnAtCase{300, 3},
                                           ColumnAtCase{599, 3}, ColumnAtCase{600, -1}));

// The wrap column itself already wraps, so with 8 as the limit 7 does not and 8 does. The lists
// passed to firstVisibleColumn mark hidden columns with true; when all are hidden the result is
// -1.
TEST(GridRules, TabWrapsFromTheWrapColumnOnAndLandsOnTheFirstVisibleColumn)
{
    EXPECT_FALSE(kiv::grid::tabWraps(7, 8));
    EXPECT_TRUE(kiv::grid::tabWraps(8, 8));
    EXPECT_TRUE(kiv::grid::tabWraps(9, 8));
    EXPECT_EQ(kiv::grid::firstVisibleColumn({true, false, false}), 1);
    EXPECT_EQ(kiv::grid::firstVisibleColumn({false, true}), 0);
    EXPECT_EQ(kiv::grid::firstVisibleColumn({true, true}), -1);
}

TEST_F(GridModelTest, TabInAnEditorAtTheWrapColumnCommitsAndMovesToTheNextRow)
{
    GridModel m;
    ASSERT_TRUE(m.open(conn, blocks()));
    QTableView view;
    view.setModel(&m);
    view.setColumnHidden(0, false);
    view.setColumnHidden(3, true);
    // The wrap column is asked for through a function; here it is 1, the can_id column.
    new kiv::grid::GridTabWrap(&view, [] { return 1; });
    view.resize(600, 300);
    view.show();
    // Focus, key events and cell editors need a window that is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // before the wrap column the grid moves on by itself
    view.setCurrentIndex(m.index(0, 0));
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.currentIndex().column(), 1);
    EXPECT_EQ(view.currentIndex().row(), 0);

    // typing in the wrap column, then Tab
    view.edit(view.currentIndex());
    auto* editor = openEditor(view);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "0x111");
    // The Tab has to do two things: commit the typed text to row 0 and move to the first visible
    // column of row 1.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(view.currentIndex().column(), 0);
    kivtest::RawSql raw(canDbPath());
    EXPECT_EQ(raw.scalar("SELECT can_id FROM CAN_BLOCK WHERE rowid = 1").toString(), "0x111");

    // the first visible column when column 0 is hidden; a Tab in the new row after typing adds the row
    view.setColumnHidden(0, true);
    // Rows 0 and 1 are A and C, so row 2 is the empty one. The commit has to come before the move:
    // row 3, where the cursor must land, exists only after the typed value has turned row 2 into a
    // stored row.
    view.setCurrentIndex(m.index(2, 1));
    view.edit(view.currentIndex());
    editor = openEditor(view);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "0x333");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(m.storedRowCount(), 3);
    EXPECT_EQ(view.currentIndex().row(), 3);
    EXPECT_EQ(view.currentIndex().column(), 1);
}

TEST_F(GridModelTest, HeaderHintOfTheVisibleColumnUnderThePointer)
{
    GridModel m;
    ASSERT_TRUE(m.open(conn, blocks()));
    QWidget host;
    auto* view = new QTableView(&host);
    view->setModel(&m);
    view->setGeometry(10, 40, 500, 200);
    view->setColumnHidden(1, true);
    for (int c = 0; c < 4; ++c)
        view->setColumnWidth(c, 100);
    clsToolTip tip;
    tip.Init(&host);
    // Both lists are indexed by model column, hidden ones included, so \"hint ext\" belongs to
    // column 2. The first list holds the header hints, the second the texts shown while a cell of
    // that column is edited.
    kiv::grid::GridHints hints(view, &tip, {"hint name", "hint id", "hint ext", ""}, {"range name", "", "0, 1"});
    host.resize(600, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QHeaderView* h = view->horizontalHeader();
    // Points are measured from the header, not from the host, in which the view starts 40 pixels
    // down. With widths of 100 and column 1 hidden, x 50 is column 0, 150 is column 2, 250 is
    // column 3, and from 300 on there is nothing.
    const int y = h->height() / 2;
    hints.pointerAt({50, y});
    EXPECT_EQ(hints.shownText(), "hint name");
    hints.pointerAt({150, y}); // column 1 hidden: column 2 lies here
    EXPECT_EQ(hints.shownText(), "hint ext");
    hints.pointerAt({250, y}); // column 3 has no hint
    EXPECT_EQ(hints.shownText(), "");
    hints.pointerAt({50, y});
    EXPECT_EQ(hints.shownText(), "hint name");
    hints.pointerAt({450, y}); // right of the last column
    EXPECT_EQ(hints.shownText(), "");
    hints.pointerAt({50, h->height() + 5}); // below the header band
    EXPECT_EQ(hints.shownText(), "");

    view->setCurrentIndex(m.index(0, 2));
    view->edit(view->currentIndex());
    // Lets the events caused by opening the editor run before the hint is checked.
    QApplication::processEvents();
    EXPECT_EQ(hints.shownText(), "0, 1");
    EXPECT_EQ(tip.BackColor(), 65535u);
    EXPECT_EQ(tip.BorderWidth(), 2);
    tip.ReleaseToolTip();
    EXPECT_EQ(tip.BackColor(), 65535u); // the input-range look stays
}

// The key acts on whole selected rows only, so pressing it with the cursor in a single cell cannot
// cost a record.
TEST_F(GridModelTest, DeleteKeyRemovesTheSelectedWholeRows)
{
    GridModel m;
    ASSERT_TRUE(m.open(conn, blocks()));
    QTableView view;
    view.setModel(&m);
    new kiv::grid::GridRowDelete(&view, &m);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(m.index(0, 0));
    QTest::keyClick(&view, Qt::Key_Delete); // a cell, not a whole row: nothing
    EXPECT_EQ(m.storedRowCount(), 2);
    view.selectRow(0);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(m.storedRowCount(), 1);
    kivtest::RawSql raw(canDbPath());
    // B is still there: deleting model row 0 removed A alone and did not touch the record that the
    // filter hides.
    EXPECT_EQ(raw.column("SELECT name FROM CAN_BLOCK ORDER BY rowid"), QStringList({"B", "C"}));
}

} // namespace
