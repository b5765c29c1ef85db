// The menu handlers wired to the real main window and its menu tree: guards, openers,
// caption per start mode, recent projects and the batch modes of the prompt service.
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "factorydb/factorydb_services.h"
#include "windows/main/wiring.h"
#include "shell/windows/window_registry.h"
#include "tests/common/recorders.h"
#include "windows/system/frm_system_show.h"
#include "graph/graph_globals.h"
#include "production/production_log.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "service/service_windows.h"
#include "windows/main/main_caption.h"
#include "windows/main/main_menu.h"
#include "windows/main/mdiform1.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace {

// Builds a fresh main window with its installed menu for each test, then triggers menu items by
// name and reads back the effects. What a handler did shows up in three places: show counts of
// placeholder windows, the requests collected in asked, and global flags. Nearly all the state is
// global, so SetUp resets it before wiring the windows and TearDown resets it again. Tests set the
// mode flags first and then call the refresh function that applies them to the menu.
struct MainWindowMenu : ::testing::Test {
    std::vector<P::Request> asked;
    std::unique_ptr<MDIForm1> w;
    void SetUp() override
    {
        kiv::shell::resetShellGlobals();
        kiv::settings::resetSettings();
        kiv::graph::resetGraphGlobals();
        kiv::service::resetServiceWindows();
        kiv::factorydb::resetFactorydbServices();
        kiv::wiring::wireWindows();
        // Comes after the wiring, so that placeholders stand where the wiring left a window
        // without one. Their shows are counted, which is how the tests tell an opened window from
        // a refused one.
        kivtest::placeholdUnbuiltWindows();
        // the factory data window counts as built; its guard is what these tests check
        kivtest::setWindowPlaceholder(kiv::windows::Window::frmModuldatenDB);
        kiv::flasher::resetSystemWindowServices();
        kiv::menu::resetMenuState();
        w = std::make_unique<MDIForm1>();
        Install_Main_Menu(w.get());
        // Stubs the save with a success result, so a handler that stores settings writes no file
        // from a test.
        kiv::menu::toolPort().saveConfig = [](const QString&) { return 0; };
        // Records each request and gives its default answer, so no handler waits for a click. The
        // lambda captures the fixture and has to be cleared in TearDown.
        P::setScriptedHandler([this](const P::Request& r) {
            asked.push_back(r);
            return P::defaultAnswer(r);
        });
    }
    void TearDown() override
    {
        P::clearScriptedHandler();
        P::setBatchPredicate(nullptr);
        P::setInteractiveHandler(nullptr);
        w.reset();
        kiv::menu::menuPort() = kiv::menu::MenuPort{};
        kiv::menu::toolPort() = kiv::menu::defaultToolPort();
        kiv::shell::resetShellGlobals();
        kiv::settings::resetSettings();
        kiv::graph::resetGraphGlobals();
    }
    QAction* item(const char* name) { return kiv::mainmenu::findItem(w.get(), name); }
};

} // namespace

TEST_F(MainWindowMenu, FactoryDataRefusedWhileModuleDataIsOpenAndTheReverse)
{
    // The flags are set by hand to pose as an open window. Each guard is tried with the other
    // window's flag up, and the refusal must show as a message and a show count still at 0.
    gModuldatenOpen = 1;
    item("mWerksdaten")->trigger();
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldatenDB), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LNG_Get_Text(2368));
    gModuldatenOpen = 0;
    gModuldatenDBLoaded = 1;
    item("mModuldaten")->trigger();
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldaten), 0);
    EXPECT_EQ(asked.back().text, LNG_Get_Text(2367));
    gModuldatenDBLoaded = 0;
    // With both flags at 0 the same two items open their windows once each. The second one passes
    // its guard because showing a placeholder does not raise gModuldatenOpen.
    item("mModuldaten")->trigger();
    item("mWerksdaten")->trigger();
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldaten), 1);
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldatenDB), 1);
    item("mFlasher_Old")->trigger();
    EXPECT_EQ(gFlasherOld, 1);
    EXPECT_EQ(kiv::flasher::systemWindowShowCount(), 1);
}

TEST_F(MainWindowMenu, CaptionAndItemsFollowTheStartMode)
{
    gMainCaptionPrefix = "KIV Tevarin ";
    struct Case { int16_t startMode, flashCmd; const char* caption; bool grafik, ende; } cases[] = {
        {0, 0, "KIV Tevarin V1.39.1", true, true},
        {1, 0, "KIV Tevarin Flasher Edition V1.39.1", false, true},
        {2, 0, "KIV Tevarin Produktion V1.39.1", false, true},
        {0, 1, "KIV Tevarin Command line flasher V1.39.1", false, false},
    };
    for (const Case& c : cases) {
        // A new window for each row keeps visibility set by an earlier row from leaking into the
        // next one. The mode is set after the install, so the refresh alone has to bring caption
        // and items in line with it.
        auto fresh = std::make_unique<MDIForm1>();
        Install_Main_Menu(fresh.get());
        gStartMode = c.startMode;
        gFlashCmdMode = c.flashCmd;
        // One product keeps the caption free of a suffix. With a count of 0, as at the end of this
        // test, text 35 is appended to it.
        gProduct_Count = 1;
        Refresh_Main_Caption();
        EXPECT_EQ(fresh->windowTitle(), c.caption);
        EXPECT_EQ(kiv::mainmenu::findItem(fresh.get(), "mGrafischeProgrammierung")->isVisible(), c.grafik);
        EXPECT_EQ(kiv::mainmenu::findItem(fresh.get(), "mEnde")->isEnabled(), c.ende);
        EXPECT_FALSE(kiv::mainmenu::findItem(fresh.get(), "mExtras")->isVisible());
    }
    gStartMode = 0;
    gFlashCmdMode = 0;
    gProduct_Count = 0;
    // The last fresh window is gone by now, so the fixture's window is installed again before the
    // refresh works on it.
    Install_Main_Menu(w.get());
    Refresh_Main_Caption();
    EXPECT_EQ(w->windowTitle().toStdString(), ("KIV Tevarin V1.39.1" + LNG_Get_Text(35)).toStdString());
}

TEST_F(MainWindowMenu, RecentProjectsInTheRealMenuOpenNothingBeyondTheList)
{
    // An opener that does nothing lets the click run its whole path without building the
    // programming window.
    kiv::windows::setWindowOpener(kiv::windows::Window::frmGrafikprogrammierung, {[] {}, {}});
    gLastProjects = {"/p/Anlage/Anlage.sch", "/p/Kran/Kran.sch"};
    Update_Last_Projects_Menu();
    auto* menu = w->findChild<QMenu*>("mGrafischeProgrammierung");
    QList<QAction*> entries = kiv::menu::lastProjectItems(menu);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1]->text(), "Kran.sch");
    EXPECT_TRUE(item("mLastProjects")->isVisible());
    entries[1]->trigger();
    // The project path is the parent of the project's own folder: /p/Kran/Kran.sch lies in
    // /p/Kran, which leaves /p.
    EXPECT_EQ(gProjectPath, "/p");
    // A list holding one empty string counts as no projects: no entries remain and the separator
    // is hidden again.
    gLastProjects = {""};
    Update_Last_Projects_Menu();
    EXPECT_TRUE(kiv::menu::lastProjectItems(menu).isEmpty());
    EXPECT_FALSE(item("mLastProjects")->isVisible());
    kiv::windows::setWindowOpener(kiv::windows::Window::frmGrafikprogrammierung, {});
}

TEST_F(MainWindowMenu, BatchModesOpenNoBox)
{
    // Takes the fixture's handler away, so that answers and texts come from the batch path.
    P::clearScriptedHandler();
    QStringList sunk;
    P::setBatchSink([&](const QString& t) { sunk << t; });
    for (int mode = 0; mode < 2; ++mode) {
        // Pass 0 raises gFlashCmdMode alone and pass 1 gGenerateS0Mode alone, which shows that
        // either flag is enough. The second button of a yes/no question is No, hence the expected
        // answer.
        gFlashCmdMode = mode == 0;
        gGenerateS0Mode = mode == 1;
        EXPECT_TRUE(kiv::menu::batchModeActive());
        EXPECT_EQ(P::msgBox("Frage?", P::YesNo | P::DefaultButton2), P::No);
    }
    EXPECT_EQ(sunk.size(), 2);
    gFlashCmdMode = gGenerateS0Mode = 0;
    // the loaded production window asks its own questions
    gSilentMode = 1;
    EXPECT_FALSE(kiv::menu::batchModeActive());
    gSilentMode = 0;
    EXPECT_FALSE(kiv::menu::batchModeActive());
    // The sink refers to the local list sunk, and TearDown does not remove it, so it must go
    // before the test returns.
    P::setBatchSink(nullptr);
}
