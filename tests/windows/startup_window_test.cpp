// The main window: its menu tree in the language of the run, the states the start-up sets,
// its timers, and its closing through the orderly exit.
#include "tests/windows/startup_fixture.h"
#include "shell/windows/window_list.h"

#include "windows/main/main_menu.h"
#include "windows/main/mdiform1.h"
#include "factorydb/factorydb_services.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"

#include <QAction>
#include <QMdiArea>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

// Checks the main window in two ways: the table of menu items is read on its own, and windows are
// built per case, loaded with load() and then examined through their actions, timers, global state
// and recorders. Settings are written before load(), because the load is what turns them into
// captions, visibility and window size. item() passes the lookup result straight on and the cases
// use it without a null check, so a name given to it has to exist in the menu.
QAction* item(QWidget* w, const char* name)
{
    return kiv::mainmenu::findItem(w, QString::fromLatin1(name));
}

TEST(MainMenuTree, NamesAreUniqueAndTheCaptionIdsCoverTheLoadRange)
{
    QSet<QString> names;
    int inRange = 0;
    // Row order matters in this pass: a name enters the set before later rows are read, so a row
    // whose parent is not yet in the set stands ahead of its own menu and fails.
    for (const auto& d : kiv::mainmenu::menuItems()) {
        EXPECT_FALSE(names.contains(d.name)) << d.name;
        names.insert(d.name);
        if (d.textId >= 2412 && d.textId <= 2457)
            ++inRange;
        // An id of 0 is exempt from the range check, so an item may go without a caption id.
        if (d.textId != 0)
            EXPECT_TRUE(d.textId >= 2412 && d.textId <= 2457) << d.name;
        if (d.parent)
            EXPECT_TRUE(names.contains(d.parent)) << d.name << " before its menu " << d.parent;
    }
    // The range is inclusive: 2457 - 2412 + 1 = 46. The language test below expects the same 46 as
    // captionsSet, so adding a captioned item changes both numbers.
    EXPECT_EQ(inRange, 46);
    for (int id = 2412; id <= 2457; ++id) {
        if (id == 2447)
            continue; // the about item's caption is built at start-up
        EXPECT_FALSE(kiv::texts::textFor(int16_t(id), 1).isEmpty()) << id;
        EXPECT_FALSE(kiv::texts::textFor(int16_t(id), 2).isEmpty()) << id;
    }
}

TEST_F(StartupTest, MenuInTheLanguageOfTheSettings)
{
    struct C { const char* lng; const char* file; const char* end; const char* flasherOld; const char* about; };
    const C cases[] = {
        {"1", "&Datei", "&Beenden", "Flasher(Alt)", "Über KIV Tevarin..."},
        {"2", "&File", "&End", "Flasher(V<4) ", "About KIV Tevarin..."},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.lng);
        // Both languages run in one process, so each pass closes the instance mutex and resets the
        // state before it writes its own LngId; otherwise the second start would build on what the
        // first one left.
        kiv::instance::closeMutex();
        resetAll();
        writeIni(QByteArray("[LngPtnr]\r\nLngId=") + c.lng + "\r\n");
        MDIForm1 w;
        w.load();
        EXPECT_EQ(kiv::startup::mainState().captionsSet, 46);
        EXPECT_EQ(item(&w, "mDatei")->text(), c.file);
        EXPECT_EQ(item(&w, "mEnde")->text(), c.end);
        EXPECT_EQ(item(&w, "mFlasher_Old")->text(), c.flasherOld);
        EXPECT_EQ(item(&w, "mUeber")->text(), c.about);
        EXPECT_EQ(item(&w, "mModultest")->text(), "&Modultest"); // design caption in both languages
        EXPECT_EQ(w.menuBar()->actions().size(), 6);
        w.close();
    }
}

TEST_F(StartupTest, DesignAndStartUpStatesOfTheMenuAndWindow)
{
    writeIni("[Flasher]\r\nFlasherActive=1\r\n[Production]\r\nProductionActive=1\r\n");
    MDIForm1 w;
    w.load();
    EXPECT_TRUE(w.isMaximized() || (w.windowState() & Qt::WindowMaximized));
    // Visibility is a property of the QAction itself, so it can be read here although the window
    // is never shown.
    EXPECT_TRUE(item(&w, "mAddOns")->isVisible());
    EXPECT_FALSE(item(&w, "mAddOnBrussoVarskRIru")->isVisible());
    EXPECT_TRUE(item(&w, "mAddOnBurnIn")->isVisible());
    // With both settings at 1 the update item stays hidden and its delay timer is not armed; the
    // next test loads without them and expects the opposite of both.
    EXPECT_FALSE(item(&w, "mCheckUpdate")->isVisible());
    EXPECT_FALSE(item(&w, "mPfadWerksdaten")->isVisible());
    EXPECT_FALSE(item(&w, "Checksum_s19_file")->isVisible());
    EXPECT_FALSE(item(&w, "mDebugKnopf")->isVisible());
    EXPECT_FALSE(item(&w, "mLastProjects")->isVisible());
    EXPECT_TRUE(item(&w, "mLogDB_MSSQL")->isCheckable());
    EXPECT_FALSE(item(&w, "mLogDB_MSSQL")->isChecked());
    EXPECT_TRUE(item(&w, "mDeutsch")->isCheckable());
    EXPECT_TRUE(w.findChild<QObject*>("StatusBar1"));
    EXPECT_TRUE(w.mdiArea());
    EXPECT_TRUE(w.timer("tiLogStartup")->isActive());
    EXPECT_FALSE(w.timer("tiDownloadCheckDelay")->isActive());
    w.close();
}

TEST_F(StartupTest, NormalStartShowsTheVersionItemAndArmsTheCheck)
{
    MDIForm1 w;
    w.load();
    EXPECT_FALSE(w.isMaximized());
    // The design size is in twips, 1440 to the inch, taken at 96 dpi with integer division: 10100
    // * 96 / 1440 gives 673 and 9800 * 96 / 1440 gives 653 pixels.
    EXPECT_EQ(w.geometry().size(), QSize(10100 * 96 / 1440, 9800 * 96 / 1440));
    EXPECT_TRUE(item(&w, "mCheckUpdate")->isVisible());
    EXPECT_TRUE(w.timer("tiDownloadCheckDelay")->isActive());
    EXPECT_EQ(w.timer("tiDownloadCheckDelay")->interval(), 3000);
    w.close();
}

TEST_F(StartupTest, StartupRowIsWrittenTenMillisecondsAfterTheLoad)
{
    MDIForm1 w;
    w.load();
    w.show();
    // The row comes from a timer, so it needs a running event loop; the macro processes events
    // until the row appears or 2000 ms have passed.
    QTRY_VERIFY_WITH_TIMEOUT(!kivtest::loggedStatusRows().empty(), 2000);
    EXPECT_EQ(kivtest::loggedStatusRows()[0].rec.log_text, "KIV_Flasher_Version=0");
    EXPECT_FALSE(w.timer("tiLogStartup")->isActive());
    w.close();
}

TEST_F(StartupTest, ClosingTheWindowUnloadsTheOthersAndRecordsTheShutdown)
{
    MDIForm1 w;
    w.load();
    w.show();
    // A separate top-level widget without a parent: it can only disappear if the exit goes through
    // the open windows of the application.
    QWidget other;
    other.setWindowTitle("frmOther");
    other.show();
    ASSERT_TRUE(other.isVisible());
    w.close();
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(lastTitle(), "Programm geschlossen, Produktionsfenster nicht aktiv");
    EXPECT_FALSE(kiv::instance::mutexOpen());
    // a second close runs the exit only once
    const size_t rows = kivtest::loggedStatusRows().size();
    // The row count is taken after the first close, so the shutdown row is already in it and an
    // extra row could only come from this second one.
    w.close();
    EXPECT_EQ(kivtest::loggedStatusRows().size(), rows);
}

TEST_F(StartupTest, EndItemClosesTheWindow)
{
    MDIForm1 w;
    w.load();
    w.show();
    // No events are processed between the trigger and the checks, so the whole exit has to run
    // inside the handler.
    item(&w, "mEnde")->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(lastTitle(), "Programm geschlossen, Produktionsfenster nicht aktiv");
}

TEST_F(StartupTest, ActivationConsumesTheFirstStartMarker)
{
    writeIni("[Eagle]\r\nInitialStart=1331\r\n");
    MDIForm1 w;
    w.load();
    w.show();
    w.activateWindow();
    // Activation is delivered through the event loop, hence the wait; the marker is read only
    // afterwards, when it has to be 0 so that the next start does not ask again.
    QTRY_COMPARE_WITH_TIMEOUT(kivtest::notBuiltShowCount(kiv::windows::Window::frmUpdateProjects), 1, 2000);
    EXPECT_EQ(key("Eagle", "InitialStart"), "0");
    w.close();
}

TEST_F(StartupTest, MenuItemsReachTheRealVariablesAndWindows)
{
    kivtest::placeholdUnbuiltWindows();
    MDIForm1 w;
    w.load();
    EXPECT_TRUE(w.windowTitle().startsWith("KIV Tevarin ")) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.windowTitle().contains("V1.39.1"));

    // Set to 1 beforehand so that the 0 expected below can only come from the menu item.
    gFlasherOld = 1;
    item(&w, "mFlasher")->trigger();
    EXPECT_EQ(gFlasherOld, 0);
    EXPECT_EQ(kiv::flasher::systemWindowShowCount(), 1);
    item(&w, "mFlasher_Old")->trigger();
    EXPECT_EQ(gFlasherOld, 1);
    EXPECT_FALSE(item(&w, "mModuldaten")->isEnabled());
    w.refreshMainCaption(); // as the system window's load does
    EXPECT_TRUE(item(&w, "mModuldaten")->isEnabled());

    // The flag makes the same item answer with a prompt instead of a window: the show count stays
    // 0 here and reaches 1 once the flag is cleared.
    gModuldatenDBLoaded = 1;
    item(&w, "mModuldaten")->trigger();
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldaten), 0);
    ASSERT_FALSE(kivtest::promptHistory().empty());
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(2367));
    gModuldatenDBLoaded = 0;
    item(&w, "mModuldaten")->trigger();
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldaten), 1);

    item(&w, "mLogDB_MSSQL")->trigger();
    EXPECT_EQ(gLogDbMssql, 1);
    item(&w, "mLogDB_MSSQL")->trigger();
    EXPECT_EQ(gLogDbMssql, 0);

    item(&w, "mAddOnBurnIn")->trigger();
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmAddOnBurnIn), 1);
    w.close();
}

} // namespace
