// The I/O definition editor offscreen over real SQLite files at versions 1, 3-6, 8, 9, 23
// and 31: tabs, grids and their queries, tips, hints, the index grids' new-name re-read and
// refused writes, and check and close through the window.
#include "tests/editors/io_fixture.h"
#include "tests/editors/qstring_print.h"
#include "tests/common/station_profiles.h"
#include "tests/common/window_checks.h"

#include "codegen/codegen_globals.h"
#include "graph/editors/grid/grid_model.h"
#include "windows/editors/iodef/frm_io_edit.h"
#include "graph/editors/iodef/iodef_globals.h"
#include "graph/graph_globals.h"
#include "graph/controller/graph_window_controller.h"
#include "shell/dialogs/cls_tooltip.h"
#include "shell/dialogs/twips.h"
#include "shell/texts/lng.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Tests derive from this to lay out a project with project(), open the window with frmIO_Edit_Show
// and compare what the grids show with what the file at io holds.
class IoEditor : public kivtest::IoEditorsTest {
protected:
    void SetUp() override
    {
        // The base resets the global state, so it runs first; the name check tables are filled on
        // top of that clean state.
        IoEditorsTest::SetUp();
        Init_Name_Check_Tables();
    }
    void TearDown() override
    {
        // The window goes while the base's scripted prompt handler is still installed, so a prompt
        // raised by the unload still gets a scripted answer. This also covers tests that end with
        // the window open or leave early on a failed ASSERT.
        frmIO_Edit_Unload();
        IoEditorsTest::TearDown();
    }
    // A project whose I/O definition has that version, with rows in every table it has: at
    // the current version a new project open on an editor station; older layouts come only
    // from projects made by older program versions and are laid out here.
    void project(int v)
    {
        if (v == kiv::db::kIoDefTemplateVersion) {
            kivtest::profiles::EditorProduct product;
            product.ioVersion = v;
            const kivtest::profiles::EditorStation station =
                kivtest::profiles::editorWithProject(dir.file(QStringLiteral("station")), product);
            // A failed ASSERT returns from project() alone; the calling test goes on, here with io
            // still empty.
            ASSERT_EQ(station.opened, 0);
            io = station.ioDb;
            // the open wrote the editor's sources; they go, so that what a close writes shows
            kept = kivtest::profiles::removeProjectSources(kSources);
        } else {
            const QString folder = dir.file(QStringLiteral("proj"));
            QDir().mkpath(folder + QStringLiteral("/src"));
            QString error;
            ASSERT_TRUE(kiv::db::createCatalogueDatabase(folder + QStringLiteral("/CAN_DP.mdb"), kiv::db::DbKind::CanDp, 11, error));
            io = makeIoDef(QStringLiteral("proj/IO_DEF_TEST.MDB"), v);
            // No project open runs on this path, so the folder and version globals are set by
            // hand, the version as text.
            gProjectFolder = folder;
            gMCU_HW_DEF.DB_Version = QString::number(v);
        }
        // ioPortRow leaves out visible below version 2, so at version 1 the flag passed here is
        // dropped and the three pins differ in name alone. That is why the version 1 case expects
        // DI_HIDDEN in the grid.
        auto pin = [&](const QString& name, int visible) {
            QVariantMap row = kivtest::ioPortRow(name, QStringLiteral("PD_IN"), visible, v);
            row[QStringLiteral("pullup")] = QStringLiteral("DONT_CARE");
            row[QStringLiteral("pull_enable")] = QStringLiteral("PE_OFF");
            row[QStringLiteral("hi_entprell_cnt")] = QStringLiteral("5");
            row[QStringLiteral("lo_entprell_cnt")] = QStringLiteral("5");
            insert(io, QStringLiteral("PORT_PIN_DEF"), row);
        };
        // Both -1 and 1 have to count as visible and 0 as hidden, so from version 2 on a query
        // that tests for just one of the non-zero values loses a pin.
        pin(QStringLiteral("DI_MINUS_ONE"), -1);
        pin(QStringLiteral("DI_ONE"), 1);
        pin(QStringLiteral("DI_HIDDEN"), 0);
        insert(io, QStringLiteral("ANALOG_PIN_DEF"), kivtest::ioAnalogRow(QStringLiteral("AI_1"), -1, v));
        insert(io, QStringLiteral("ANALOG_PIN_DEF"), kivtest::ioAnalogRow(QStringLiteral("AI_HIDDEN"), 0, v));
        // The PWM table is filled from version 6; the cases below that expect its grid to be
        // unconnected.
        if (v >= 6) {
            auto pwm = [&](const QString& name, int visible) {
                QVariantMap row{{QStringLiteral("name"), name},        {QStringLiteral("init"), QStringLiteral("0")},
                                {QStringLiteral("adc_active"), QStringLiteral("0")}, {QStringLiteral("adc_channel"), QStringLiteral("1")},
                                {QStringLiteral("adc_max_volt"), QStringLiteral("5")}, {QStringLiteral("adc_filter"), QStringLiteral("0")},
                                {QStringLiteral("current_max"), QStringLiteral("0")}};
                // Below 31 the flag is dropped, so the cases from 6 to 23 expect PWM_HIDDEN in the
                // grid although it is passed 0.
                if (v >= 31)
                    row[QStringLiteral("visible")] = visible;
                insert(io, QStringLiteral("PWM_PIN_DEF"), row);
            };
            // OS_PWM_PIN_MAX ends up in the table either way, yet no expected PWM list names it,
            // so the version cases also check that the grid leaves the marker out.
            pwm(QStringLiteral("PWM_1"), -1);
            // one end marker: a second would be declared twice in the generated header
            if (!column(io, QStringLiteral("PWM_PIN_DEF"), QStringLiteral("name")).contains(QStringLiteral("OS_PWM_PIN_MAX")))
                pwm(QStringLiteral("OS_PWM_PIN_MAX"), -1);
            pwm(QStringLiteral("PWM_HIDDEN"), 0);
        }
        // EE_B goes in before EE_A, so the expected "EE_B,EE_A" fails if the grid sorts by name
        // instead of keeping the stored order.
        if (v >= 9) {
            insert(io, QStringLiteral("EEPROM_INDEX_DEF"), {{QStringLiteral("name"), QStringLiteral("EE_B")}});
            insert(io, QStringLiteral("EEPROM_INDEX_DEF"), {{QStringLiteral("name"), QStringLiteral("EE_A")}});
            insert(io, QStringLiteral("USERVAR_INDEX_DEF"), {{QStringLiteral("name"), QStringLiteral("UV_1")}});
        }
    }
    // The values of one field as grid g shows them, row by row.
    static QStringList shownColumn(frmIO_Edit* w, int g, const QString& field)
    {
        QStringList out;
        QAbstractItemModel* m = w->grid(g)->model();
        const int c = w->gridModel(g)->fieldColumn(field);
        // A field the grid lacks gives the same empty list as a grid without rows, so a mistyped
        // field name shows up as a mismatch in the caller and not as an error here.
        if (!m || c < 0)
            return out;
        // The index grids end in a blank row for new entries. It is skipped, so the result holds
        // stored rows only.
        for (int r = 0; r < m->rowCount(); ++r)
            if (!w->gridModel(g)->isNewRow(r))
                out << m->data(m->index(r, c)).toString();
        return out;
    }
    // Types text into a cell of grid g and commits it with Enter.
    static void type(frmIO_Edit* w, int g, int row, int col, const QString& text)
    {
        QTableView* v = w->grid(g);
        const QModelIndex idx = v->model()->index(row, col);
        v->setCurrentIndex(idx);
        v->edit(idx);
        // edit() places the editor widget over the cell and indexWidget finds it there. It is null
        // where no line editor opened, and the ASSERT then leaves type() but not the calling test.
        auto* ed = qobject_cast<QLineEdit*>(v->indexWidget(idx));
        ASSERT_NE(ed, nullptr);
        // setText replaces the whole content, so the old value need not be selected or deleted
        // first.
        ed->setText(text);
        QTest::keyClick(ed, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits queued
    }
    // The sources written into the project's src since it was made.
    QStringList written() const { return kivtest::profiles::projectSourcesNotIn(kept); }
    // The order counts, since written() is compared with this list element by element.
    const QStringList kSources{QStringLiteral("modulhardwarecode.c"), QStringLiteral("os_io_tables.c"),
                               QStringLiteral("os_io_tables.h")};
    // What removeProjectSources returned, used by written() as its baseline. It stays empty for
    // older layouts, where project() removes nothing.
    QStringList kept;
    // Path of the I/O definition file. The helpers sql, insert and column open it over connections
    // of their own, also while the window is showing it.
    QString io;
};

// One row of expectations. The lists are comma-joined in grid order; "-" means the grid has no
// open query, which differs from an empty string for an open grid without rows.
struct VersionCase {
    int version;
    const char* tabs;     // selectable tabs, e.g. "0,1,2"
    const char* ports;    // digital grid rows
    bool userNameColumn;  // digital column 0 shown
    const char* pwm;      // PWM grid rows ("-" not connected)
    const char* eeprom;   // EEPROM grid rows ("-" not connected)
    bool notice;          // the version notice in the help line
};
// GoogleTest finds this by argument-dependent lookup and prints, say, v9 in a failure; without it
// the struct would be dumped as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << "v" << c.version; }
class IoEditorVersions : public IoEditor, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(IoEditorVersions, TabsGridsAndHelpLine)
{
    const VersionCase& c = GetParam();
    project(c.version);
    frmIO_Edit* w = frmIO_Edit_Show();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gIOEditOpen, 1);
    EXPECT_TRUE(kivtest::IoEditorsTest::boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    QStringList tabs;
    // An enabled tab is taken as selectable, so at version 6 the five probes give "0,1,2".
    for (int t = 0; t < 5; ++t)
        if (w->tabs()->isTabEnabled(t))
            tabs << QString::number(t);
    EXPECT_EQ(tabs.join(u','), QString::fromLatin1(c.tabs));
    EXPECT_EQ(shownColumn(w, 0, QStringLiteral("Bezeichnung")).join(u','), QString::fromLatin1(c.ports));
    EXPECT_EQ(!w->grid(0)->isColumnHidden(0), c.userNameColumn);
    EXPECT_TRUE(w->grid(0)->isColumnHidden(2)); // port
    // isOpen is asked first because an unconnected grid may also yield an empty list from
    // shownColumn, which could not be told from an open grid without rows.
    auto rowsOr = [&](int g, const QString& field) {
        return w->gridModel(g)->isOpen() ? shownColumn(w, g, field).join(u',') : QStringLiteral("-");
    };
    EXPECT_EQ(rowsOr(2, QStringLiteral("name")), QString::fromLatin1(c.pwm));
    EXPECT_EQ(rowsOr(3, QStringLiteral("name")), QString::fromLatin1(c.eeprom));
    // The notice and the tab tool tip go together: in the cases both appear up to version 8 and
    // both are gone from 9 on.
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label1"))->text().contains(LNG_Get_Text(1259)), c.notice);
    EXPECT_EQ(w->tabs()->toolTip(), c.notice ? LNG_Get_Text(1260) : QString());
    // the analog grid: visible rows from version 2, the samples column from 7
    EXPECT_EQ(shownColumn(w, 1, QStringLiteral("Bezeichnung")).join(u','),
              c.version >= 2 ? QStringLiteral("AI_1") : QStringLiteral("AI_1,AI_HIDDEN"));
    // The cases 6 and 8 straddle this limit: column 18 must be hidden at 6 and shown at 8.
    EXPECT_EQ(!w->grid(1)->isColumnHidden(18), c.version >= 7);
    frmIO_Edit_Unload();
    EXPECT_EQ(gIOEditOpen, 0);
}

// The versions sit on both sides of the changes: 3 and 4 for the user-name column, 5 and 6 for
// tabs 1 and 2, 8 and 9 for tabs 3 and 4 and the end of the notice, 23 and 31 for hiding PWM rows
// by their flag. The version is also the test's name suffix, such as v9, and suffixes must be
// unique, so a version may be listed once.
INSTANTIATE_TEST_SUITE_P(
    Cases, IoEditorVersions,
    ::testing::Values(VersionCase{1, "0", "DI_MINUS_ONE,DI_ONE,DI_HIDDEN", false, "-", "-", true},
                      VersionCase{3, "0", "DI_MINUS_ONE,DI_ONE", false, "-", "-", true},
                      VersionCase{4, "0", "DI_MINUS_ONE,DI_ONE", true, "-", "-", true},
                      VersionCase{5, "0", "DI_MINUS_ONE,DI_ONE", true, "-", "-", true},
                      VersionCase{6, "0,1,2", "DI_MINUS_ONE,DI_ONE", true, "PWM_1,PWM_HIDDEN", "-", true},
                      VersionCase{8, "0,1,2", "DI_MINUS_ONE,DI_ONE", true, "PWM_1,PWM_HIDDEN", "-", true},
                      VersionCase{9, "0,1,2,3,4", "DI_MINUS_ONE,DI_ONE", true, "PWM_1,PWM_HIDDEN", "EE_B,EE_A", false},
                      VersionCase{23, "0,1,2,3,4", "DI_MINUS_ONE,DI_ONE", true, "PWM_1,PWM_HIDDEN", "EE_B,EE_A", false},
                      VersionCase{31, "0,1,2,3,4", "DI_MINUS_ONE,DI_ONE", true, "PWM_1", "EE_B,EE_A", false}),
    [](const auto& info) { return "v" + std::to_string(info.param.version); });

TEST_F(IoEditor, ACommittedCellIsInTheFileAtOnceAndLockedColumnsCannotBeEdited)
{
    project(33);
    frmIO_Edit* w = frmIO_Edit_Show();
    QAbstractItemModel* m = w->grid(0)->model();
    const int pullup = w->gridModel(0)->fieldColumn(QStringLiteral("pullup"));
    const int name = w->gridModel(0)->fieldColumn(QStringLiteral("Bezeichnung"));
    type(w, 0, 1, pullup, QStringLiteral("PU_UP"));
    // column() reads over a second connection while the window is still open, so the new value
    // shows here only if the grid has already committed it. The list has three entries because the
    // table also holds DI_HIDDEN; the edited row 1 is DI_ONE.
    EXPECT_EQ(column(io, QStringLiteral("PORT_PIN_DEF"), QStringLiteral("pullup")),
              (QStringList{QStringLiteral("DONT_CARE"), QStringLiteral("PU_UP"), QStringLiteral("DONT_CARE")}));
    EXPECT_FALSE(m->flags(m->index(0, name)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, pullup)) & Qt::ItemIsEditable);
    // a pin grid has no row for new rows
    EXPECT_EQ(m->rowCount(), 2);
}

TEST_F(IoEditor, TabZeroAtTheFirstActivationTheUsersChoiceAfterwards)
{
    project(33);
    frmIO_Edit* w = frmIO_Edit_Show();
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
    w->tabs()->setCurrentIndex(3);
    // Tips go with the shown tab: tab 3 has one now and tab 0 has none. Fetch the pointer after a
    // tab change, not before it.
    ASSERT_NE(w->tip(3), nullptr);
    EXPECT_EQ(w->tip(0), nullptr);
    // A second activation of the same window must not repeat the first one's step of selecting tab
    // 0.
    w->Form_Activate();
    EXPECT_EQ(w->tabs()->currentIndex(), 3);
    for (int t = 0; t < 5; ++t) {
        w->tabs()->setCurrentIndex(t);
        QApplication::processEvents();
        EXPECT_FALSE(kivtest::ioScreenshot(w, QStringLiteral("io_editor_tab%1.png").arg(t)).isEmpty());
    }
    // Unloading drops the user's choice along with the window, so the next window is activated for
    // the first time again.
    frmIO_Edit_Unload();
    w = frmIO_Edit_Show();
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
}

TEST_F(IoEditor, HoverTipsOnlyOverTheHeaderOfShownColumns)
{
    project(3); // the user-name column is hidden: the first shown column is column 1
    frmIO_Edit* w = frmIO_Edit_Show();
    QTableView* v = w->grid(0);
    QHeaderView* hh = v->horizontalHeader();
    clsToolTip* tip = w->tip(0);
    ASSERT_NE(tip, nullptr);
    // Positions are in the table's own coordinates: y is the middle of the header and x0 the left
    // edge of the first shown column, right of the frame and the row selectors.
    const int y = v->frameWidth() + hh->height() / 2;
    const int x0 = v->frameWidth() + v->verticalHeader()->width();
    w->gridMouseMove(0, QPoint(x0 + 3, y));
    EXPECT_TRUE(tip->timer()->isActive());
    // The tip is expected 25 twips to the right of the column's left edge. The sum is in the
    // coordinates of the table's parent, so it is mapped to the window before it is compared with
    // the tip's box.
    const int left = v->pos().x() + x0 + kiv::dialogs::twipsToPx(25, v);
    EXPECT_EQ(tip->pictureBox()->geometry().left(), v->parentWidget()->mapTo(w, QPoint(left, 0)).x());
    // the same position again changes nothing; below the header the tip goes
    w->gridMouseMove(0, QPoint(x0 + 3, y + hh->height()));
    EXPECT_FALSE(tip->timer()->isActive());
    w->gridMouseMove(0, QPoint(x0 + 3, y));
    EXPECT_TRUE(tip->timer()->isActive());
    // on the row selectors, and right of the last shown column
    w->gridMouseMove(0, QPoint(x0 - 1, y));
    EXPECT_FALSE(tip->timer()->isActive());
    // length() adds up the shown sections, as hidden ones take no space, so 5 px beyond it no
    // column is hit.
    w->gridMouseMove(0, QPoint(x0 + hh->length() + 5, y));
    EXPECT_FALSE(tip->timer()->isActive());
}

TEST_F(IoEditor, StartingAnEditShowsTheColumnsInputsAboveTheGrid)
{
    project(33);
    frmIO_Edit* w = frmIO_Edit_Show();
    QTableView* v = w->grid(0);
    const int pullup = w->gridModel(0)->fieldColumn(QStringLiteral("pullup"));
    const QModelIndex idx = v->model()->index(0, pullup);
    v->setCurrentIndex(idx);
    // Starting the edit must be enough to bring up the tip, so nothing is typed or committed and
    // the editor stays open until TearDown.
    v->edit(idx);
    clsToolTip* tip = w->tip(0);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->BackColor(), 65535u);
    EXPECT_EQ(tip->BorderWidth(), 2);
    EXPECT_TRUE(tip->timer()->isActive());
    // The grid's top is mapped to window coordinates, so a smaller value for the tip means that it
    // starts higher than the grid.
    EXPECT_LT(tip->pictureBox()->geometry().top(), w->grid(0)->mapTo(w, QPoint(0, 0)).y());
}

TEST_F(IoEditor, ANewIndexNameIsReReadAndBecomesTheCurrentRowAnEditedOneIsNot)
{
    project(33);
    frmIO_Edit* w = frmIO_Edit_Show();
    w->tabs()->setCurrentIndex(3);
    kiv::grid::GridModel* m = w->gridModel(3);
    // A model reset stands for a re-read of the table. Changing a stored name must cause none,
    // while adding a name must.
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    type(w, 3, 0, 0, QStringLiteral("EE_B2"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(column(io, QStringLiteral("EEPROM_INDEX_DEF"), QStringLiteral("name")),
              (QStringList{QStringLiteral("EE_B2"), QStringLiteral("EE_A")}));
    // storedRowCount() is 2 here, and used as a row number it addresses the blank row after rows 0
    // and 1.
    type(w, 3, m->storedRowCount(), 0, QStringLiteral("EE_NEW"));
    // Both resets belong to the one new row, since the count was still 0 after the edit.
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(column(io, QStringLiteral("EEPROM_INDEX_DEF"), QStringLiteral("name")),
              (QStringList{QStringLiteral("EE_B2"), QStringLiteral("EE_A"), QStringLiteral("EE_NEW")}));
    // A reset clears the view's current index, so the row has to be found and selected again: the
    // stored order is EE_B2, EE_A, EE_NEW, which puts the new name at row 2.
    EXPECT_EQ(w->grid(3)->currentIndex().row(), 2);
}

TEST_F(IoEditor, SelectedIndexRowsAreDeletedWithTheDeleteKey)
{
    project(33);
    frmIO_Edit* w = frmIO_Edit_Show();
    w->tabs()->setCurrentIndex(3);
    QTableView* v = w->grid(3);
    v->selectRow(0);
    // The key goes to the view and not to a cell editor, so it acts on the selected row and not on
    // text.
    QTest::keyClick(v, Qt::Key_Delete);
    EXPECT_EQ(column(io, QStringLiteral("EEPROM_INDEX_DEF"), QStringLiteral("name")), QStringList{QStringLiteral("EE_A")});
    // a pin grid deletes nothing
    w->tabs()->setCurrentIndex(0);
    w->grid(0)->selectRow(0);
    QTest::keyClick(w->grid(0), Qt::Key_Delete);
    // Counted in the table, which also holds the hidden pin, so 3 means that nothing was deleted.
    EXPECT_EQ(column(io, QStringLiteral("PORT_PIN_DEF"), QStringLiteral("Bezeichnung")).size(), 3);
}

TEST_F(IoEditor, TabInAnIndexGridMovesToTheNextRow)
{
    project(33);
    frmIO_Edit* w = frmIO_Edit_Show();
    w->tabs()->setCurrentIndex(4);
    QTableView* v = w->grid(4);
    const QModelIndex idx = v->model()->index(0, 0);
    v->setCurrentIndex(idx);
    v->edit(idx);
    auto* ed = qobject_cast<QLineEdit*>(v->indexWidget(idx));
    ASSERT_NE(ed, nullptr);
    ed->setText(QStringLiteral("UV_TAB"));
    QTest::keyClick(ed, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(column(io, QStringLiteral("USERVAR_INDEX_DEF"), QStringLiteral("name")), QStringList{QStringLiteral("UV_TAB")});
    // UV_1 was the one stored row and has been renamed, so row 1 is the blank row for new entries.
    // Tab commits the text like Enter does, then moves down.
    EXPECT_EQ(v->currentIndex().row(), 1);
    EXPECT_EQ(v->currentIndex().column(), 0);
}

TEST_F(IoEditor, ARefusedIndexNameIsCancelledSilentlyWithTheCursorOnTheLastRow)
{
    project(33);
    // RAISE(ABORT) makes SQLite undo the statement and fail it with the given text. The trigger
    // fires for the name BAD alone, so other inserts still work.
    sql(io, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON EEPROM_INDEX_DEF WHEN NEW.name = 'BAD' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    frmIO_Edit* w = frmIO_Edit_Show();
    w->tabs()->setCurrentIndex(3);
    // Rows 0 and 1 are EE_B and EE_A, so row 2 is the blank one, and committing it issues the
    // INSERT that the trigger refuses.
    type(w, 3, 2, 0, QStringLiteral("BAD"));
    // type() has already run the event queue once; this second pass lets work queued meanwhile
    // take effect before the checks.
    QApplication::processEvents();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(column(io, QStringLiteral("EEPROM_INDEX_DEF"), QStringLiteral("name")),
              (QStringList{QStringLiteral("EE_B"), QStringLiteral("EE_A")}));
    // With the refused entry gone, row 1 is the last stored row.
    EXPECT_EQ(w->grid(3)->currentIndex().row(), 1);
}

TEST_F(IoEditor, ARefusedPinValueShowsTheDatabasesMessage)
{
    project(33);
    // Without a WHEN clause the trigger refuses any change to a pin row, whatever the value.
    sql(io, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON PORT_PIN_DEF BEGIN SELECT RAISE(ABORT, 'pin refused'); END"));
    frmIO_Edit* w = frmIO_Edit_Show();
    type(w, 0, 0, w->gridModel(0)->fieldColumn(QStringLiteral("pullup")), QStringLiteral("PU_UP"));
    // This is an ASSERT because the next line indexes the list. A refused pin value must raise a
    // box, unlike a refused index name, which is dropped silently.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].contains(QStringLiteral("pin refused"))) << boxes()[0].toStdString();
}

TEST_F(IoEditor, AMissingDatabaseIsNamedAndLeavesTheGridsEmpty)
{
    project(33);
    // The file goes after the project is set up and before the window is shown, so the failure
    // arises while the window connects its grids.
    QFile::remove(io);
    frmIO_Edit* w = frmIO_Edit_Show();
    ASSERT_FALSE(boxes().isEmpty());
    // Further boxes may follow; the first one has to name the file.
    EXPECT_TRUE(boxes()[0].contains(QStringLiteral("IO_DEF_TEST.MDB"))) << boxes()[0].toStdString();
    EXPECT_FALSE(w->gridModel(0)->isOpen());
    // Even with no database behind its grids the window must leave the user a way to close it.
    EXPECT_TRUE(w->closeButton()->isEnabled());
}

TEST_F(IoEditor, CheckAndCloseStoresTheOpenEditCountsEightDotsAndWritesTheSources)
{
    project(33);
    frmIO_Edit* w = frmIO_Edit_Show();
    // The close ends in the deletion of the window. The QPointer turns null then while w dangles,
    // so nothing after the last tick may use w.
    QPointer<frmIO_Edit> alive(w);
    QTableView* v = w->grid(0);
    const QModelIndex idx = v->model()->index(0, w->gridModel(0)->fieldColumn(QStringLiteral("pullup")));
    v->setCurrentIndex(idx);
    v->edit(idx);
    // No Enter follows, so the text exists in the open editor alone and reaches the file only if
    // the close commits it.
    qobject_cast<QLineEdit*>(v->indexWidget(idx))->setText(QStringLiteral("PU_DOWN"));
    w->closeButton()->click();
    EXPECT_FALSE(w->closeButton()->isEnabled());
    EXPECT_EQ(w->closeButton()->text(), LNG_Get_Text(4524));
    // The timer is checked but not waited for: the test calls checkCloseTick itself, so the number
    // of dots does not depend on elapsed time.
    EXPECT_TRUE(w->checkTimer()->isActive());
    EXPECT_EQ(w->checkTimer()->interval(), 100);
    EXPECT_EQ(column(io, QStringLiteral("PORT_PIN_DEF"), QStringLiteral("pullup")).first(), QStringLiteral("PU_DOWN"));
    // Seven ticks put seven dots behind the caption; the eighth ends the countdown, and the window
    // checks, writes and closes.
    for (int i = 0; i < 7; ++i)
        w->checkCloseTick();
    EXPECT_EQ(w->closeButton()->text(), LNG_Get_Text(4524) + QString(7, u'.'));
    w->checkCloseTick();
    // A deferred deletion normally waits for the event loop, which the test does not return to, so
    // the pending ones are delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(gIOEditOpen, 0);
    EXPECT_EQ(written(), kSources) << boxes().join(u'\n').toStdString();
    // the graph window's status line says the check passed and what was written
    ASSERT_TRUE(gProjectOpen);
    const kiv::graphwin::GraphWindowController& g = kiv::graphwin::graphWindow();
    // endsWith is used because earlier messages may stand before this one. The file names follow
    // the order of the message, which is not that of kSources.
    EXPECT_TRUE(g.state().status.endsWith(
        LNG_Get_Text(4214).arg(QStringLiteral("os_io_tables.c, os_io_tables.h, modulhardwarecode.c")) + QStringLiteral("\r\n")))
        << g.state().status.toStdString();
    EXPECT_FALSE(g.checkOpen(kiv::graphwin::ProjectDb::Io));
}

TEST_F(IoEditor, ClosedWithFindingsOpenTheStatusLineSaysTheTablesWereNotWritten)
{
    project(33);
    ASSERT_TRUE(gProjectOpen);
    // The space in the name is what gives the check a finding. The row goes in before the window
    // opens, so the grid has it from the start.
    insert(io, QStringLiteral("USERVAR_INDEX_DEF"), {{QStringLiteral("name"), QStringLiteral("bad name")}});
    frmIO_Edit* w = frmIO_Edit_Show();
    // The answer is queued first because the question about the findings comes up inside the calls
    // below. Yes keeps the window open.
    answer(kiv::prompt::Yes);
    w->cbClose_Click();
    // Looping on checkRunning keeps the test independent of the number of ticks.
    while (w->checkRunning())
        w->checkCloseTick();
    const kiv::graphwin::GraphWindowController& g = kiv::graphwin::graphWindow();
    EXPECT_TRUE(g.checkOpen(kiv::graphwin::ProjectDb::Io));
    // Taken after the check has reported, so the comparison below shows that closing adds exactly
    // this one line.
    const QString before = g.state().status;
    // close() does not go through the check-and-close button, so the findings stay open and no
    // sources are generated.
    w->close();
    EXPECT_EQ(g.state().status, before + LNG_Get_Text(4216) + QStringLiteral("\r\n"));
    EXPECT_TRUE(written().isEmpty()) << written().join(u' ').toStdString();
}

TEST_F(IoEditor, ClosedAfterAnEditWithoutACheckTheStatusLineNamesTheDatabase)
{
    project(33);
    ASSERT_TRUE(gProjectOpen);
    frmIO_Edit* w = frmIO_Edit_Show();
    const kiv::graphwin::GraphWindowController& g = kiv::graphwin::graphWindow();
    const QString before = g.state().status;
    kiv::grid::GridModel* m = w->gridModel(0);
    // Writing through the model changes the row without an editor, a tip or a check, which leaves
    // the close as the sole source of the message.
    ASSERT_TRUE(m->setData(m->index(0, m->fieldColumn(QStringLiteral("pullup"))), QStringLiteral("PU_DOWN")));
    w->close();
    // The old window has to be deleted before frmIO_Edit_Show is called again below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g.state().status, before + LNG_Get_Text(4217).arg(QFileInfo(io).fileName()) + QStringLiteral("\r\n"));
    // No check followed the edit, so one stays open for the I/O database. The second close must
    // still add nothing, as the message depends on changes made in that window's own session.
    EXPECT_TRUE(g.checkOpen(kiv::graphwin::ProjectDb::Io));

    // opened and closed without a change: nothing to say
    w = frmIO_Edit_Show();
    ASSERT_NE(w, nullptr);
    const QString after = g.state().status;
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g.state().status, after);
}

TEST_F(IoEditor, CheckAndCloseWithARefusedOpenEditShowsTheMessageAndGeneratesNothing)
{
    project(33);
    sql(io, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON PORT_PIN_DEF BEGIN SELECT RAISE(ABORT, 'pin refused'); END"));
    frmIO_Edit* w = frmIO_Edit_Show();
    QTableView* v = w->grid(0);
    const QModelIndex idx = v->model()->index(0, w->gridModel(0)->fieldColumn(QStringLiteral("pullup")));
    v->setCurrentIndex(idx);
    v->edit(idx);
    qobject_cast<QLineEdit*>(v->indexWidget(idx))->setText(QStringLiteral("PU_DOWN"));
    // Committing the open editor fails within this call, so no countdown starts and the test needs
    // no ticks.
    w->cbClose_Click();
    EXPECT_FALSE(w->checkRunning());
    ASSERT_EQ(boxes().size(), 1);
    // boxes() joins title and text with a colon, so cbClose is the title of the box and the
    // trigger's text is part of its message.
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("cbClose: "))) << boxes()[0].toStdString();
    EXPECT_TRUE(boxes()[0].contains(QStringLiteral("pin refused"))) << boxes()[0].toStdString();
    EXPECT_TRUE(w->closeButton()->isEnabled());
    // Text 1254 is the button's normal caption, against 4524 during the countdown.
    EXPECT_EQ(w->closeButton()->text(), LNG_Get_Text(1254));
    EXPECT_EQ(gIOEditOpen, 1);
    EXPECT_TRUE(written().isEmpty()) << written().join(u' ').toStdString();
}

TEST_F(IoEditor, CheckAndCloseWithFindingsAndYesStaysOpenForCorrections)
{
    project(33);
    insert(io, QStringLiteral("USERVAR_INDEX_DEF"), {{QStringLiteral("name"), QStringLiteral("bad name")}});
    frmIO_Edit* w = frmIO_Edit_Show();
    answer(kiv::prompt::Yes);
    w->cbClose_Click();
    while (w->checkRunning())
        w->checkCloseTick();
    // last() takes the most recent box, however many came before it.
    EXPECT_TRUE(boxes().last().startsWith(QStringLiteral("cbClose: USERVAR_Index:\r\n\r\n"))) << boxes().last().toStdString();
    EXPECT_TRUE(w->closeButton()->isEnabled());
    EXPECT_EQ(w->closeButton()->text(), LNG_Get_Text(1254));
    // A timer left running would go on ticking in a window the user chose to keep open.
    EXPECT_FALSE(w->checkTimer()->isActive());
    EXPECT_EQ(gIOEditOpen, 1);
    EXPECT_TRUE(written().isEmpty()) << written().join(u' ').toStdString();
}

} // namespace

// Every shown column of each grid is as wide as its caption and its widest cell (the Pullup
// cells "DONT_CARE"), in both languages, on each tab and after a longer text was typed.
TEST_F(IoEditor, EachColumnShowsItsCaptionAndItsWidestCellWhole)
{
    // The project is laid out once. The window is unloaded and shown anew in each round, so its
    // captions are made in that round's language.
    project(kiv::db::kIoDefTemplateVersion);
    for (int lng : {1, 2}) {
        // Adds the language number to failure messages, since both rounds run through the same
        // lines.
        SCOPED_TRACE(lng);
        kivtest::profiles::language(int16_t(lng));
        frmIO_Edit* w = frmIO_Edit_Show();
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        QTabBar* bar = w->tabs()->tabBar();
        for (int t = 0; t < w->tabs()->count(); ++t) {
            if (!w->tabs()->isTabEnabled(t))
                continue;
            // A click on the tab bar takes the user's path to the tab, where setCurrentIndex would
            // bypass the mouse handling.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
            QApplication::processEvents();
            ASSERT_EQ(w->tabs()->currentIndex(), t);
            int shown = 0;
            // isVisible is false for a grid on a tab that is not shown, so this picks the grids of
            // tab t without a fixed mapping from tabs to grids.
            for (int g = 0; g < 5; ++g)
                if (w->grid(g)->isVisible()) {
                    ++shown;
                    EXPECT_EQ(kivtest::cutColumns(w->grid(g)).join(u'\n').toStdString(), "") << "tab " << t << ", grid " << g;
                }
            // Without this count a tab with no visible grid would pass unchecked.
            EXPECT_GT(shown, 0) << "tab " << t << " shows a grid";
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        const int pullup = w->gridModel(0)->fieldColumn(QStringLiteral("pullup"));
        ASSERT_GE(pullup, 0);
        EXPECT_FALSE(w->grid(0)->isColumnHidden(pullup));
        const int user = w->gridModel(0)->fieldColumn(QStringLiteral("Bezeichnung_Kunde"));
        ASSERT_GE(user, 0);
        // longer than the text the round before left in the file
        const QString longer = lng == 1 ? QStringLiteral("Taster_Tuer_vorne_links_mit_Entprellung")
                                        : QStringLiteral("Taster_Tuer_vorne_links_mit_Entprellung_und_Ruecklesung_zweiter_Kanal");
        // Guards the premise: if the text already fitted, the check after the edit would pass
        // without the column having grown.
        ASSERT_GT(QFontMetrics(w->grid(0)->font()).horizontalAdvance(longer), w->grid(0)->columnWidth(user)) << "longer than the column is";
        type(w, 0, 0, user, longer);
        // Work queued by the commit has to run before the widths are measured.
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_TRUE(shownColumn(w, 0, QStringLiteral("Bezeichnung_Kunde")).contains(longer));
        EXPECT_EQ(kivtest::cutColumns(w->grid(0)).join(u'\n').toStdString(), "") << "after the edit";
        frmIO_Edit_Unload();
        QApplication::processEvents();
    }
}
