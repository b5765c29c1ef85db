// Caption and menu state of the main window per start mode; the recent-projects entries.
#include "menu_tree.h"

#include "windows/main/main_caption.h"
#include "windows/main/menu_handlers.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "tests/common/all_state.h"

#include <map>

#include <gtest/gtest.h>

using namespace kiv::menu;
using kivtest::item;

namespace {
// Shared starting inputs. The prefix ends in a blank because the expected captions put the version
// or an edition name straight after it, and three products keep the no-products text out of the
// caption. A copy is returned, so what one case changes does not reach the next.
MenuInputs base()
{
    MenuInputs in;
    in.captionPrefix = "KIV Tevarin ";
    in.noProductsText = " NO PRDUCTS IN \\DATA FOUND";
    in.productCount = 3;
    return in;
}
struct MenuState : ::testing::Test {
    void SetUp() override
    {
        resetMenuState();
        kivtest::placeholdUnbuiltWindows();
    }
};
} // namespace

TEST_F(MenuState, CaptionPerStartMode)
{
    // The start mode wins over the flash command: {1, 1, 0} still expects "Flasher Edition", and
    // "Command line flasher" needs start mode 0. The no-products text needs start mode 0, no flash
    // command and a product count of 0; the other rows with 0 products leave it out.
    struct Case { int startMode, flashCmd, products; const char* caption; } cases[] = {
        {0, 0, 0, "KIV Tevarin V1.39.1 NO PRDUCTS IN \\DATA FOUND"},
        {0, 0, 2, "KIV Tevarin V1.39.1"},
        {1, 0, 0, "KIV Tevarin Flasher Edition V1.39.1"},
        {2, 0, 0, "KIV Tevarin Produktion V1.39.1"},
        {0, 1, 0, "KIV Tevarin Command line flasher V1.39.1"},
        {1, 1, 0, "KIV Tevarin Flasher Edition V1.39.1"},
    };
    for (const Case& c : cases) {
        MenuInputs in = base();
        in.startMode = c.startMode;
        in.flashCmdMode = c.flashCmd;
        in.productCount = c.products;
        EXPECT_EQ(mainCaption(in), c.caption);
    }
}

TEST_F(MenuState, ItemStatesPerStartMode)
{
    // The column ende is checked on two items, mEnde and mMCUFlasher, and produktion on
    // mProduktion and mWerksdaten, so a rule that splits such a pair needs a new column here.
    struct Case {
        int startMode, flashCmd, kiv;
        bool grafik, ende, extras, produktion, hilfe;
    } cases[] = {
        {0, 0, 0, true, true, false, false, false},
        {1, 0, 0, false, true, false, false, false},
        {2, 0, 0, false, true, false, false, false},
        {0, 1, 0, false, false, false, false, false},
        {0, 0, 1, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        // A new window per row, so that a visibility or enabled flag set by one start mode cannot
        // make the next row pass.
        auto w = kivtest::makeMenuWindow();
        MenuInputs in = base();
        in.startMode = c.startMode;
        in.flashCmdMode = c.flashCmd;
        in.kivMode = c.kiv;
        applyMenuState(w.get(), in);
        SCOPED_TRACE(testing::Message() << c.startMode << c.flashCmd << c.kiv);
        EXPECT_EQ(item(w.get(), "mGrafischeProgrammierung")->isVisible(), c.grafik);
        EXPECT_EQ(item(w.get(), "mEnde")->isEnabled(), c.ende);
        EXPECT_EQ(item(w.get(), "mMCUFlasher")->isEnabled(), c.ende);
        EXPECT_EQ(item(w.get(), "mExtras")->isVisible(), c.extras);
        EXPECT_EQ(item(w.get(), "mProduktion")->isVisible(), c.produktion);
        EXPECT_EQ(item(w.get(), "mWerksdaten")->isVisible(), c.produktion);
        EXPECT_EQ(item(w.get(), "mProduktionsfensterHilfe")->isVisible(), c.hilfe);
        // Stays hidden in all five rows, therefore it has no column in the table.
        EXPECT_FALSE(item(w.get(), "mEEPROM_Features")->isVisible());
        // a hidden action reads as disabled
        EXPECT_EQ(item(w.get(), "mWerksdaten")->isEnabled(), c.kiv == 1);
        // This item runs against the others: it disappears when kivMode is 1, the mode in which
        // mWerksdaten appears.
        EXPECT_EQ(item(w.get(), "mPfadWerksdaten_Logdaten")->isVisible(), c.kiv == 0);
        // Compares with mainCaption() instead of a literal. The wording is pinned by the caption
        // test; what counts here is that applyMenuState puts it into the window title.
        EXPECT_EQ(w->windowTitle(), mainCaption(in));
    }
}

TEST_F(MenuState, ProjectFlasherAdapterLanguageAndEagleItems)
{
    auto w = kivtest::makeMenuWindow();
    MenuInputs in = base();
    // One window goes through the adapters in turn, so the step from 1 to 2 also proves that
    // mCANApiEinstellen is hidden again. Adapters 0, 2 and 3 show none of the three special items.
    for (int adapter : {0, 1, 2, 3, 5, 8}) {
        in.canInterface = adapter;
        applyMenuState(w.get(), in);
        EXPECT_EQ(item(w.get(), "mCANApiEinstellen")->isVisible(), adapter == 1);
        EXPECT_EQ(item(w.get(), "mSetCanBasic")->isVisible(), adapter == 5);
        EXPECT_EQ(item(w.get(), "mSetVectorXL")->isVisible(), adapter == 8);
        EXPECT_TRUE(item(w.get(), "mCanSchnitstelleSelect")->isVisible());
    }
    // State before a project is open, read from the last pass of the loop. It is the counterpart
    // to the enabled checks below.
    EXPECT_FALSE(item(w.get(), "mUsercodeOpen")->isEnabled());
    EXPECT_FALSE(item(w.get(), "mModuldaten")->isEnabled());
    EXPECT_FALSE(item(w.get(), "mFlasher_Old")->isVisible());
    in.projectOpen = true;
    in.flasherVisible = 1;
    in.flasherOldOption = 1;
    in.lngIdSetting = 2;
    in.eagleVersionLocked = 1;
    applyMenuState(w.get(), in);
    for (const char* name : {"mUsercodeOpen", "mUsercodehOpen", "mOpenProjectExplorer", "mExportUserlib",
                             "mModuldaten", "mModultest"})
        EXPECT_TRUE(item(w.get(), name)->isEnabled()) << name;
    // An open project is not enough for this item; it appears below once projectDataFolderExists
    // is set as well.
    EXPECT_FALSE(item(w.get(), "mXorProjektDecode")->isVisible());
    EXPECT_TRUE(item(w.get(), "mFlasher_Old")->isVisible());
    EXPECT_TRUE(item(w.get(), "mEnglish")->isChecked());
    EXPECT_FALSE(item(w.get(), "mDeutsch")->isChecked());
    EXPECT_TRUE(item(w.get(), "mSetEagleExe")->isChecked());
    in.projectDataFolderExists = true;
    // Setting 1 marks mDeutsch and 2 marks mEnglish. Both items are checked each time, because
    // setting one mark without clearing the other would leave two languages ticked.
    in.lngIdSetting = 1;
    applyMenuState(w.get(), in);
    EXPECT_TRUE(item(w.get(), "mXorProjektDecode")->isVisible());
    EXPECT_TRUE(item(w.get(), "mDeutsch")->isChecked());
    EXPECT_FALSE(item(w.get(), "mEnglish")->isChecked());
}

TEST_F(MenuState, MakerModePathMarksNeverAccumulate)
{
    auto w = kivtest::makeMenuWindow();
    MenuInputs in = base();
    in.kivMode = 1;
    applyMenuState(w.get(), in);
    EXPECT_EQ(item(w.get(), "mPfad_Werksdatenbank_NEW")->text(), "mPfad_Werksdatenbank_NEW caption\t [n/a]");
    in.werksdatenbankOk = -1;
    applyMenuState(w.get(), in);
    // The second call with unchanged inputs is the point of the test: a mark appended to the
    // current text would give "\t [OK]\t [OK]". The first call already had to replace [n/a] by
    // [OK].
    applyMenuState(w.get(), in);
    EXPECT_EQ(item(w.get(), "mPfad_Werksdatenbank_NEW")->text(), "mPfad_Werksdatenbank_NEW caption\t [OK]");
    // Each path carries its own mark, so the OK of the factory database must not spill over to
    // this one.
    EXPECT_EQ(item(w.get(), "mPfad_Logdatenbank_IDNr")->text(), "mPfad_Logdatenbank_IDNr caption\t [n/a]");
    in.kivMode = 0;
    // Shown by hand first, so that the hidden state checked below must come from applyMenuState.
    item(w.get(), "mDebugKnopf")->setVisible(true);
    applyMenuState(w.get(), in);
    EXPECT_FALSE(item(w.get(), "mDebugKnopf")->isVisible());
}

TEST_F(MenuState, RecentProjectsGrowShrinkAndEmpty)
{
    auto w = kivtest::makeMenuWindow();
    auto* menu = w->findChild<QMenu*>("mGrafischeProgrammierung");
    QAction* sep = w->findChild<QAction*>("mLastProjects");
    // Reads the entries from the menu at each call, so it reflects the latest update and not a
    // stored list.
    auto captions = [&] {
        QStringList c;
        for (QAction* a : lastProjectItems(menu))
            c << a->text();
        return c;
    };
    // The caption is the last part of the path, with either separator: "C:\\proj\\b\\b.sch" gives
    // "b.sch", and "/p/e/e", which has no extension, gives "e".
    updateLastProjectsMenu(menu, sep, {"/p/a/a.sch", "C:\\proj\\b\\b.sch", "/p/c/c.sch", "/p/d/d.sch", "/p/e/e"});
    EXPECT_TRUE(sep->isVisible());
    EXPECT_EQ(captions(), (QStringList{"a.sch", "b.sch", "c.sch", "d.sch", "e"}));
    // entries follow the separator in order, element numbers from 1
    QList<QAction*> all = menu->actions();
    qsizetype at = all.indexOf(sep);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(all[at + i]->property("Index").toInt(), i);

    // Going from five entries to three must remove the surplus; otherwise d.sch and e would still
    // be listed.
    updateLastProjectsMenu(menu, sep, {"/p/x/x.sch", "/p/y/y.sch", "/p/z/z.sch"});
    EXPECT_EQ(captions(), (QStringList{"x.sch", "y.sch", "z.sch"}));

    // A list holding one empty string counts as no projects, and the separator goes away together
    // with the entries.
    updateLastProjectsMenu(menu, sep, {""});
    EXPECT_FALSE(sep->isVisible());
    EXPECT_TRUE(lastProjectItems(menu).isEmpty());
}

TEST_F(MenuState, RefreshReadsTheSharedVariables)
{
    auto w = kivtest::makeMenuWindow();
    std::map<std::string, int16_t> vars = {{"gStartMode", 2}, {"gFlasherVisible", 1}};
    std::map<std::string, QString> texts = {{"gMainCaptionPrefix", "KIV Tevarin "}};
    MenuPort& h = menuPort();
    // h refers to the shared port, and the lambdas set on it capture locals of this test by
    // reference. They must not outlive the test, which is why the port is emptied at the end.
    h.mainWindow = [&] { return static_cast<QWidget*>(w.get()); };
    // A variable missing from the map reads as 0, since operator[] inserts a zero value.
    h.get = [&](kiv::menu::MenuVar v) { return int(vars[kiv::menu::menuVarName(v)]); };
    h.getText = [&](kiv::menu::MenuText t) { return texts[kiv::menu::menuTextName(t)]; };
    kiv::settings::resetSettings();
    // The adapter and the recent projects come from globals, while the start mode and the caption
    // prefix come through the port; the refresh has to bring both sources together.
    gCanInterface = 8;
    Refresh_Main_Caption();
    EXPECT_EQ(w->windowTitle(), "KIV Tevarin Produktion V1.39.1");
    EXPECT_TRUE(item(w.get(), "mSetVectorXL")->isVisible());
    EXPECT_TRUE(item(w.get(), "mModuldaten")->isEnabled());
    EXPECT_FALSE(item(w.get(), "mGrafischeProgrammierung")->isVisible());

    gLastProjects = {"/p/a/a.sch", "/p/b/b.sch"};
    Update_Last_Projects_Menu();
    auto* menu = w->findChild<QMenu*>("mGrafischeProgrammierung");
    // Has to be an ASSERT, because the next line indexes the second entry.
    ASSERT_EQ(lastProjectItems(menu).size(), 2);
    EXPECT_EQ(lastProjectItems(menu)[1]->text(), "b.sch");
    h = MenuPort{};
    kiv::settings::resetSettings();
}
