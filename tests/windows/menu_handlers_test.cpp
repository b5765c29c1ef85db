// Main menu handlers, guards, openers, recent projects, language switch, version check,
// timers and the EAGLE program choice, against a recording port.
#include "menu_tree.h"

#include "graph/editors/editor_menu.h"
#include "graph/graph_globals.h"
#include "shell/dialogs/file_dialogs.h"
#include "windows/main/menu_wiring.h"
#include "windows/main/main_caption.h"
#include "windows/main/menu_handlers.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/recorders.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/texts/lng.h"

#include "tests/common/test_paths.h"
#include "tests/common/all_state.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <deque>
#include <map>
#include <gtest/gtest.h>

using namespace kiv::menu;
namespace P = kiv::prompt;

namespace {

// Stands in for the program around the menu handlers. Variables and texts live in maps under their
// names, where an unset one reads as 0 or empty, and calls to the outside are appended to lists in
// call order. Tests set variables, run a handler and then read the lists.
struct MenuHandlers : ::testing::Test {
    std::map<std::string, int16_t> vars;
    std::map<std::string, QString> texts;
    QStringList shown, unloaded, delegated, opened, started, projects;
    std::vector<QStringList> downloads, logs;
    std::vector<QString> saved;
    // Scripted answers, taken from the front: buttons for message boxes and inputs for text
    // prompts. An input of nullopt means the prompt was cancelled.
    std::deque<int> buttons;
    std::deque<std::optional<QString>> inputs;
    std::vector<P::Request> asked;
    // Result of the file dialog; nullopt stands for a cancelled dialog.
    std::optional<QString> chosenFile;
    int refreshed = 0;
    QTimer downloadTimer;
    kivtest::ScratchDir dir;

    void SetUp() override
    {
        kiv::settings::resetSettings();
        kivtest::placeholdUnbuiltWindows();
        MenuPort& h = menuPort();
        // Starts from an empty port, so a hook a test does not expect cannot be left over from an
        // earlier one. The lambdas below capture this and are valid only while the fixture lives.
        h = MenuPort{};
        h.get = [this](kiv::menu::MenuVar v) { return int(vars[kiv::menu::menuVarName(v)]); };
        h.set = [this](kiv::menu::MenuVar v, int x) { vars[kiv::menu::menuVarName(v)] = int16_t(x); };
        h.getText = [this](kiv::menu::MenuText t) { return texts[kiv::menu::menuTextName(t)]; };
        h.setText = [this](kiv::menu::MenuText t, const QString& v) { texts[kiv::menu::menuTextName(t)] = v; };
        h.show = [this](kiv::windows::Window w) { shown << kiv::windows::windowName(w); };
        h.unload = [this](kiv::windows::Window w) { unloaded << kiv::windows::windowName(w); };
        h.delegate = [this](kiv::menu::DelegatedItem i) { delegated << kiv::menu::delegatedItemName(i); };
        h.openProject = [this](const QString& p) { projects << p; };
        // Goes into the same list as the opened projects, so the order of closing and opening can
        // be checked.
        h.closeProject = [this] { projects << "<closed>"; };
        h.openFileWithProgram = [this](const QString& p) { opened << p; };
        h.openFolder = [this](const QString& p) { opened << p; };
        h.startProgram = [this](const QString& p) { started << p; };
        h.socketAvailable = [] { return true; };
        h.downloadFile = [this](const QString& u, const QString& l, int16_t m) {
            downloads.push_back({u, l, QString::number(m)});
        };
        h.downloadCheckTimer = [this] { return &downloadTimer; };
        h.productionLog = [this](const QString& t, const QString& x, bool row, bool quiet) {
            logs.push_back({t, x, row ? "row" : "state", quiet ? "quiet" : "loud"});
        };
        toolPort() = ToolPort{};
        toolPort().saveConfig = [this](const QString& k) { saved.push_back(k); return 0; };
        toolPort().refreshCaption = [this] { ++refreshed; };
        toolPort().openFile = [this](const FileChoice&) { return chosenFile; };
        // Each request is recorded before it is answered, so asked also holds prompts that were
        // cancelled. With an empty queue a message box gets its default answer, while a text
        // prompt gets an answer whose text was never set.
        P::setScriptedHandler([this](const P::Request& r) {
            asked.push_back(r);
            P::Answer a;
            if (r.kind == P::Request::Kind::Input) {
                if (!inputs.empty()) {
                    a.text = inputs.front();
                    inputs.pop_front();
                }
            } else if (!buttons.empty()) {
                a.button = buttons.front();
                buttons.pop_front();
            } else {
                a = P::defaultAnswer(r);
            }
            return a;
        });
    }
    // The handler and the hooks point into this fixture, so they have to be removed before it is
    // destroyed. The tool port goes back to the program's default, not to an empty one.
    void TearDown() override
    {
        P::clearScriptedHandler();
        menuPort() = MenuPort{};
        toolPort() = defaultToolPort();
        kiv::settings::resetSettings();
    }
    // Needs at least one recorded request, since back() on an empty vector is undefined; check
    // asked first where a box is not certain.
    const P::Request& lastBox() const { return asked.back(); }
};

} // namespace

TEST_F(MenuHandlers, GuardsBetweenModuleDataAndFactoryData)
{
    // Each row pairs the flag of one window with the menu item of the other: while one is open,
    // the other must refuse with its own text.
    struct Case { const char* flag; const char* item; int16_t text; const char* window; } cases[] = {
        {"gModuldatenOpen", "mWerksdaten", 2368, "frmModuldatenDB"},
        {"gModuldatenDBLoaded", "mModuldaten", 2367, "frmModuldaten"},
    };
    for (const Case& c : cases) {
        // Replaces the whole map, so the flag of the previous row is gone.
        vars = {{c.flag, 1}};
        shown.clear();
        asked.clear();
        ASSERT_TRUE(runMenuItem(c.item));
        EXPECT_TRUE(shown.isEmpty());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(lastBox().text, LNG_Get_Text(c.text));
        // The mask 0x70 picks the icon part of the box style, so the button bits do not affect the
        // comparison.
        EXPECT_EQ(lastBox().style & 0x70, P::Critical);
        EXPECT_TRUE(lastBox().title.isEmpty());
        // Same item with the flag cleared: the window now opens, which shows that the flag alone
        // was blocking it.
        vars[c.flag] = 0;
        runMenuItem(c.item);
        EXPECT_EQ(shown, QStringList{c.window});
    }
}

TEST_F(MenuHandlers, OpenersAndTheirOtherGuards)
{
    // An empty title means that no box may appear. mAddOnBrussoVarskRIru works the other way round
    // from the guarded openers: it reports something while gFlasherVisible is 0 and stays silent
    // when it is 1.
    struct Case { const char* item; std::map<std::string, int16_t> vars; QStringList shown; QString title; } cases[] = {
        {"mFlasher", {}, {"frmSystem"}, ""},
        {"mFlasher_Old", {}, {"frmSystem"}, ""},
        {"mModultest", {}, {"frmModultestEdit"}, ""},
        {"mUeber", {}, {"frmImpressum"}, ""},
        {"mZNR", {{"gProjectNameOpen", 1}}, {}, "mZNR_Click"},
        {"mZNR", {}, {"frmUpdateZNR"}, ""},
        {"mProjectNew", {{"gUpdateZNROpen", 1}}, {}, "cb_Save_Project"},
        {"mProjectNew", {}, {"frmGrafikprogrammierung", "frmProjectName"}, ""},
        {"mAddOnBrussoVarskRIru", {}, {}, "mAddOnBrussoVarskRIru_Click"},
        {"mAddOnBrussoVarskRIru", {{"gFlasherVisible", 1}}, {}, ""},
        {"mStarten", {}, {"frmGrafikprogrammierung"}, ""},
    };
    for (const Case& c : cases) {
        vars = c.vars;
        shown.clear();
        asked.clear();
        ASSERT_TRUE(runMenuItem(c.item)) << c.item;
        EXPECT_EQ(shown, c.shown) << c.item;
        EXPECT_EQ(asked.empty() ? QString() : lastBox().title, c.title) << c.item;
        // Both flasher items open frmSystem, so gFlasherOld is the only difference between them.
        // The map was replaced for this row, so the 1 must come from the handler.
        if (QString(c.item).startsWith("mFlasher"))
            EXPECT_EQ(vars["gFlasherOld"], QString(c.item) == "mFlasher_Old" ? 1 : 0);
    }
    // The list is not cleared between rows, so it covers the whole table: one openProject call
    // with an empty name, which fits the unblocked mProjectNew row.
    EXPECT_EQ(projects, QStringList{""});
}

TEST_F(MenuHandlers, ProductionLocatesTheDatabasesFirst)
{
    int16_t status = 5;
    // Captures status by reference, so the later steps change the result without installing the
    // hook again. The message comes back through the parameter m.
    menuPort().locateDatabases = [&](QString& m) { m = "keine Datenbank"; return status; };
    mProduktion_Click();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(lastBox().title, "mProduktion");
    EXPECT_EQ(lastBox().text, "keine Datenbank");
    // A status of 0 lets the handler go on, but silent mode still keeps the login window closed.
    // Both conditions must hold before frmLogin appears.
    status = 0;
    vars["gSilentMode"] = 1;
    mProduktion_Click();
    EXPECT_TRUE(shown.isEmpty());
    vars["gSilentMode"] = 0;
    mProduktion_Click();
    EXPECT_EQ(shown, QStringList{"frmLogin"});
}

TEST_F(MenuHandlers, RecentProjectOpensByNameBelowItsRoot)
{
    // For "/daten/projekte/Anlage1/Anlage1.sch" the last two parts are cut off and
    // "/daten/projekte" becomes the project path. The Windows form is cut the same way, from
    // "C:\\proj\\Kran\\Kran" to "C:\\proj".
    gLastProjects = {"/daten/projekte/Anlage1/Anlage1.sch", "C:\\proj\\Kran\\Kran", ""};
    mLastProjects_Click(1);
    EXPECT_EQ(texts["gProjectPath"], "/daten/projekte");
    mLastProjects_Click(2);
    EXPECT_EQ(texts["gProjectPath"], "C:\\proj");
    // Entries count from 1, so 0 and 9 lie outside the list. Four clicks leave two openProject
    // calls in total.
    mLastProjects_Click(0);
    mLastProjects_Click(9);
    EXPECT_EQ(projects, (QStringList{"Anlage1", ""}));

    // Without the graphical-programming window the entries are disabled; with it they run
    // the same handler.
    using kiv::windows::Window;
    auto w = kivtest::makeMenuWindow();
    auto* menu = w->findChild<QMenu*>("mGrafischeProgrammierung");
    // An empty opener registers the window as not available, which is what disables the entries in
    // the next check.
    kiv::windows::setWindowOpener(Window::frmGrafikprogrammierung, {});
    updateLastProjectsMenu(menu, w->findChild<QAction*>("mLastProjects"), gLastProjects);
    EXPECT_FALSE(lastProjectItems(menu)[0]->isEnabled());
    // Clears the entries first, so that the following update creates them anew under the opener
    // registered in between.
    updateLastProjectsMenu(menu, w->findChild<QAction*>("mLastProjects"), {""});
    kiv::windows::setWindowOpener(Window::frmGrafikprogrammierung, {[] {}, {}});
    updateLastProjectsMenu(menu, w->findChild<QAction*>("mLastProjects"), gLastProjects);
    lastProjectItems(menu)[0]->trigger();
    EXPECT_EQ(projects.back(), "Anlage1");
    // The opener is registered outside the fixture and TearDown does not touch it, so the test
    // withdraws it itself.
    kiv::windows::setWindowOpener(Window::frmGrafikprogrammierung, {});
}

TEST_F(MenuHandlers, LanguageSwitchMovesTheMarkAndKeepsTheRunningLanguage)
{
    auto w = kivtest::makeMenuWindow();
    MenuInputs in;
    // Replaces the counting stub by a real menu update from gLngIdSetting. Without it the check
    // marks would not follow the setting.
    toolPort().refreshCaption = [&] {
        in.lngIdSetting = gLngIdSetting;
        applyMenuState(w.get(), in);
    };
    connectMainMenu(w.get());
    // One text is looked up before gLngId is read, so the remembered value is the language after a
    // lookup has taken place.
    LNG_Get_Text(2303);
    int16_t runLanguage = gLngId;
    gLngIdSetting = 1;
    kivtest::item(w.get(), "mEnglish")->trigger();
    EXPECT_EQ(gLngIdSetting, 2);
    EXPECT_EQ(saved, (std::vector<QString>{"LngId"}));
    EXPECT_TRUE(kivtest::item(w.get(), "mEnglish")->isChecked());
    EXPECT_FALSE(kivtest::item(w.get(), "mDeutsch")->isChecked());
    // The hint comes in the language just chosen, not in the running one, therefore literals are
    // compared here and not LNG_Get_Text. gLngId itself must stay as it was until the restart.
    EXPECT_EQ(lastBox().text, "Restart the Program to change the language.");
    EXPECT_EQ(lastBox().title, "mEnglisch");
    EXPECT_EQ(gLngId, runLanguage);
    kivtest::item(w.get(), "mDeutsch")->trigger();
    EXPECT_EQ(lastBox().text, QString::fromUtf8("Starten Sie das Programm neu, um die Sprache zu ändern."));
    EXPECT_TRUE(kivtest::item(w.get(), "mDeutsch")->isChecked());
}

TEST_F(MenuHandlers, CheckForUpdatesReplacesThePendingAutomaticCheck)
{
    // The folder ends with a slash and the application path does not; both must come out with
    // exactly one slash before the file name.
    texts["UpdateDownloadFolder"] = "https://updates.example/kiv/";
    texts["gAppPath"] = "/opt/kiv";
    downloadTimer.setInterval(3000);
    downloadTimer.start();
    runMenuItem("mCheckUpdate");
    // The manual check takes the place of the waiting one; with the timer still running, a second
    // download would follow.
    EXPECT_FALSE(downloadTimer.isActive());
    // 1 marks a check the user asked for. The timer test below expects 0 after an automatic one.
    EXPECT_EQ(vars["gUpdateCheckAsked"], 1);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0], (QStringList{"https://updates.example/kiv/KIV_Tevarin_Version.txt",
                                         "/opt/kiv/KIV_Tevarin_Version.txt", "0"}));

    menuPort().socketAvailable = [] { return false; };
    runMenuItem("mCheckUpdate");
    // Without a socket the count stays at the one download from before, and the user gets a
    // message instead.
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(lastBox().text, LNG_Get_Text(2398));
    EXPECT_EQ(lastBox().title, "mCheckUpdate");
}

TEST_F(MenuHandlers, CheckForUpdatesWithoutAnAddressSaysWhichSettingIsMissing)
{
    texts["gAppPath"] = "/opt/kiv";
    // An address of blanks counts as missing, just like an empty one.
    for (const char* folder : {"", "  "}) {
        texts["UpdateDownloadFolder"] = folder;
        asked.clear();
        runMenuItem("mCheckUpdate");
        EXPECT_TRUE(downloads.empty());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, LNG_Get_Text(3662));
        EXPECT_TRUE(asked[0].text.contains("UpdateDownloadFolder"));
        EXPECT_FALSE(asked[0].text.contains(LNG_Get_Text(1954)));
        EXPECT_EQ(vars["gUpdateCheckAsked"], 0);
    }
    // the daily check stays silent
    asked.clear();
    // The folder still holds the blanks from the last pass, so this is the same missing address.
    // Started by the timer, it must neither download nor ask.
    tiDownloadCheckDelay_Timer(&downloadTimer);
    EXPECT_TRUE(downloads.empty());
    EXPECT_TRUE(asked.empty());
}

TEST_F(MenuHandlers, EagleProgramChoiceListsTheLinuxProgramAndStartsInTheFirstInstallRoot)
{
    kivtest::ScratchDir roots;
    // The roots are separated by semicolons, and the dialog is expected to start in the first.
    INI_Write_Key("Eagle", "EagleInstallRoots", roots.file("opt") + ";" + roots.file("opt2"));
    FileChoice seen;
    // Keeps what the dialog was asked for and then cancels, so Select_Eagle_Exe returns 4 without
    // going further.
    toolPort().openFile = [&](const FileChoice& c) {
        seen = c;
        return std::optional<QString>();
    };
    texts["gEaglePath"] = "";
    EXPECT_EQ(Select_Eagle_Exe(), 4);
    EXPECT_EQ(seen.startFolder, roots.file("opt"));
    // the dialog asks for the schematic editor's program, in the language of the run
    EXPECT_EQ(seen.title, LNG_Get_Text(4573));
    EXPECT_FALSE(seen.title.contains("eagle.exe", Qt::CaseInsensitive));
    const QString filter = kiv::dialogs::qtNameFilter(seen.filter);
    // Takes the text between the first pair of brackets and splits it at blanks: "Name (eagle
    // eagle.exe)" gives "eagle" and "eagle.exe". Comparing whole patterns matters, because
    // searching the text for "eagle" would also match "eagle.exe".
    const QStringList patterns = filter.section('(', 1).section(')', 0, 0).split(' ', Qt::SkipEmptyParts);
    EXPECT_TRUE(patterns.contains("eagle")) << filter.toStdString();
    EXPECT_TRUE(patterns.contains("eagle.exe")) << filter.toStdString();
    // a chosen program keeps its folder as the start
    QFile program(roots.file("eagle"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    texts["gEaglePath"] = roots.file("eagle");
    EXPECT_EQ(Select_Eagle_Exe(), 4);
    EXPECT_EQ(seen.startFolder, roots.path());
    INI_Write_Key("Eagle", "EagleInstallRoots", std::nullopt);
}

TEST_F(MenuHandlers, FilesAndProgramsTheHelpAndProjectItemsOpen)
{
    texts["gManualPath"] = dir.path();
    // The project folder points to a path that has not been created, so the first attempt to open
    // it must fail.
    texts["gProjectFolder"] = dir.file("fehlt");
    runMenuItem("mTeamviewer");
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(lastBox().text, LNG_Get_Text(2305) + dir.file("KIVQS.exe"));
    // An empty file is enough, since startProgram only records the path and nothing is run.
    QFile f(dir.file("KIVQS.exe"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    runMenuItem("mTeamviewer");
    EXPECT_EQ(started, QStringList{dir.file("KIVQS.exe")});

    runMenuItem("mOpenProjectExplorer");
    EXPECT_EQ(lastBox().text, LNG_Get_Text(2268) + dir.file("fehlt") + LNG_Get_Text(2269));
    // The explorer item reports a missing folder under the title mUsercodeOpen, not under its own
    // name.
    EXPECT_EQ(lastBox().title, "mUsercodeOpen");
    texts["gProjectFolder"] = dir.path();
    runMenuItem("mOpenProjectExplorer");
    runMenuItem("mUsercodehOpen");
    runMenuItem("mHandbuch");
    // Files and folders share this list. The test never creates user_code.h or Manual.pdf, so it
    // pins the paths handed over and not that the files can be opened.
    EXPECT_EQ(opened, (QStringList{dir.path(), dir.file("user_code.h"), dir.file("Manual.pdf")}));
}

TEST_F(MenuHandlers, SpecificBlockItemWritesTheSpecificSourceOfTheChosenGraphCode)
{
    // the program's own tool port: the chosen graph_code.c goes to the generator
    kiv::menu::installProgramPorts();
    QDir().mkpath(dir.file("src"));
    QFile f(dir.file("src/graph_code.c"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Nets 3 and 4 are tied to the block's own input and output, while 12 occurs only in the AND.
    // The generated function is therefore expected to take net_12 as its first parameter, and A to
    // appear as "a".
    f.write("const index_type MEMBITARRAY_INDICES = 10;\r\nvoid graphcode(void)\r\n{\r\n"
            "SPECIFIC_IN1(A, 3);\r\nSPECIFIC_OUT1(B, 4);\r\nAND(3, 12, 4);\r\n}\r\n");
    f.close();
    // Hides the fixture's list of the same name inside this test; the scripted handler still
    // records its prompts in the member.
    FileChoice asked;
    // Set after installProgramPorts, so that it replaces the real file dialog while the rest of
    // the installed tool port stays in use.
    toolPort().openFile = [&](const FileChoice& c) {
        asked = c;
        return std::optional<QString>(dir.file("src/graph_code.c"));
    };
    gProjectFolder = dir.path();
    // Answers two message boxes in this order: first Ok, then No.
    buttons = {P::Ok, P::No};
    auto w = kivtest::makeMenuWindow();
    connectMainMenu(w.get());
    QAction* item = kivtest::item(w.get(), "mSpezifischerBaustein");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(asked.startFolder, dir.path());
    // The result is expected beside the chosen source, in src, although the dialog started in the
    // project folder.
    QFile out(dir.file("src/graph_code_specific.c"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray text = out.readAll();
    EXPECT_TRUE(text.contains("void SPECIFIC_DEVICEx(index_type net_12")) << text.constData();
    EXPECT_TRUE(text.contains("index_type a")) << text.constData();
}

TEST_F(MenuHandlers, OtherSubsystemsItemsAndTheLogDatabaseSwitch)
{
    auto w = kivtest::makeMenuWindow();
    connectMainMenu(w.get());
    // the other subsystems' items are enabled and delegated
    for (const char* name : {"mEncode", "mDecode", "mXorEncode", "mXorDecode", "mMergeS19", "mS19ReadS0", "mS19WriteS0",
                             "mSpezifischerBaustein"})
        EXPECT_TRUE(kivtest::item(w.get(), name)->isEnabled()) << name;
    // The items are triggered in this order and the recorded names must match it, so a wrong,
    // missing or doubled connection shows up.
    const QStringList projectsItems = {"mProjektexportieren", "mProjekimportieren", "mEncode", "mDecode",
                                       "mXorEncode", "mXorDecode", "mXorProjektDecode"};
    for (const QString& name : projectsItems)
        kivtest::item(w.get(), name.toLatin1().constData())->trigger();
    EXPECT_EQ(delegated, projectsItems);
    QAction* mssql = kivtest::item(w.get(), "mLogDB_MSSQL");
    EXPECT_EQ(vars["gLogDbMssql"], 0);
    // Each trigger flips the check mark, and the variable has to follow it: 0, then 1, then 0
    // again.
    mssql->trigger();
    EXPECT_TRUE(mssql->isChecked());
    EXPECT_EQ(vars["gLogDbMssql"], 1);
    mssql->trigger();
    EXPECT_EQ(vars["gLogDbMssql"], 0);
}

TEST_F(MenuHandlers, AdapterChoiceSaysFirstThatItClosesTheFlasherWindow)
{
    vars["gFlasherVisible"] = 1;
    // Declining ends the handler at once: one question, no adapter prompt, nothing unloaded and
    // nothing saved.
    buttons = {P::No};
    runMenuItem("mCanSchnitstelleSelect");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LNG_Get_Text(4574));
    EXPECT_TRUE(unloaded.isEmpty()) << "answered No, the windows stay open";
    EXPECT_TRUE(saved.empty());
    // Checks the wording in both languages, whatever language the run uses, since the question has
    // to name the window it is going to close.
    for (int lng : {1, 2})
        EXPECT_TRUE(kiv::texts::textFor(4574, lng).contains(lng == 1 ? "Flasher" : "flasher")) << lng;
    // without a flasher window nothing is asked first
    vars["gFlasherVisible"] = 0;
    asked.clear();
    // The first request is now the adapter prompt itself, which is cancelled straight away.
    inputs = {std::nullopt};
    runMenuItem("mCanSchnitstelleSelect");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, P::Request::Kind::Input);
}

TEST_F(MenuHandlers, AdapterChoiceClosesTheSystemWindowEvenWhenCancelled)
{
    vars["gFlasherVisible"] = 1;
    // Yes closes the window before the adapter prompt is shown, so cancelling that prompt cannot
    // bring it back. Saving and refreshing are left out in that case.
    inputs = {std::nullopt};
    buttons = {P::Yes};
    runMenuItem("mCanSchnitstelleSelect");
    EXPECT_EQ(asked[0].text, LNG_Get_Text(4574));
    EXPECT_EQ(unloaded, QStringList{"frmSystem"});
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(refreshed, 0);

    toolPort().checkDll = [](const QString& lib) { return lib.endsWith("/libsieca132.so") ? 0 : 2; };
    gCanInterface = 0;
    // Second run, again with the flasher window flagged as visible: Yes to closing it, adapter 2,
    // Retry at the box that follows, then adapter 5. Only the accepted 5 is saved, once.
    inputs = {"2", "5"};
    buttons = {P::Yes, P::Retry};
    runMenuItem("mCanSchnitstelleSelect");
    EXPECT_EQ(gCanInterface, 5);
    EXPECT_EQ(saved, (std::vector<QString>{"CanInterface"}));
    EXPECT_EQ(refreshed, 1);
    // asked is not cleared between the two runs, so index 1 is the adapter prompt of the first,
    // cancelled run, shown before checkDll was set.
    EXPECT_TRUE(asked[1].text.contains("2 = SIE (libsieca132.so - not found)"));
}

TEST_F(MenuHandlers, TimerSteps)
{
    QTimer t;
    t.start(10);
    tiLogStartup_Timer(&t, 1);
    // The timer stops itself, so the start entry is written once and not at each interval.
    EXPECT_FALSE(t.isActive());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], (QStringList{QString::fromUtf8("Programm geöffnet (kein Produktionsfenster)..."),
                                    "KIV_Flasher_Version=1", "row", "quiet"}));

    // While the login window is open, the status entry is skipped and the count stays at one; once
    // it is closed, a state entry with empty texts follows.
    vars["gLoginOpen"] = 1;
    tiLogProductionStat_Timer();
    EXPECT_EQ(logs.size(), 1u);
    vars["gLoginOpen"] = 0;
    tiLogProductionStat_Timer();
    EXPECT_EQ(logs.back(), (QStringList{"", "", "state", "loud"}));

    QString marker = "1";
    texts["UpdateDownloadFolder"] = "http://updates.example/kiv";
    menuPort().openProjectDialogMarker = [&] { return marker; };
    // With the graph window open and the marker set, the check is put off: the timer stays active
    // and tries again later. Once the marker is empty, the same call stops the timer and starts
    // the download.
    vars["gGraphWindowOpen"] = 1;
    downloadTimer.setInterval(3000);
    downloadTimer.start();
    tiDownloadCheckDelay_Timer(&downloadTimer);
    EXPECT_TRUE(downloadTimer.isActive());
    EXPECT_TRUE(downloads.empty());
    marker = "";
    tiDownloadCheckDelay_Timer(&downloadTimer);
    EXPECT_FALSE(downloadTimer.isActive());
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(vars["gUpdateCheckAsked"], 0);

    int updates = 0;
    menuPort().productionUpdater = [&] { ++updates; };
    vars["gSilentMode"] = 1;
    // Started again, because the first step left the timer stopped and isActive() would otherwise
    // prove nothing.
    t.start(10);
    tiProductionUpdater_Timer(&t);
    EXPECT_FALSE(t.isActive());
    // QTimer::stop() keeps the interval, so a 0 here means that the handler also resets it.
    EXPECT_EQ(t.interval(), 0);
    EXPECT_EQ(unloaded, QStringList{"frmProduktion"});
    EXPECT_EQ(updates, 1);
}

TEST_F(MenuHandlers, EagleProgramChoice)
{
    // Cancelled dialog.
    chosenFile = std::nullopt;
    EXPECT_EQ(Select_Eagle_Exe(), 4);

    // No registered installation: the version is asked; cancelling keeps the path in memory only.
    chosenFile = "/opt/eagle/eagle";
    menuPort().findEagle = [] { return int16_t(4); };
    // 8 is refused and Retry asks again, then the prompt is cancelled. The result is 4: the path
    // stays in gEaglePath, but no setting is written.
    inputs = {"8", std::nullopt};
    buttons = {P::Retry};
    EXPECT_EQ(Select_Eagle_Exe(), 4);
    EXPECT_EQ(texts["gEaglePath"], "/opt/eagle/eagle");
    EXPECT_TRUE(saved.empty());
    // Index 0 is the version prompt, index 1 the box that refuses the 8.
    EXPECT_EQ(asked[1].text, LNG_Get_Text(2405));

    inputs = {"6"};
    EXPECT_EQ(Select_Eagle_Exe(), 0);
    EXPECT_EQ(vars["gEagleVersionSet"], 6);
    // The path is saved before the version, and both are written only after a valid version was
    // given.
    EXPECT_EQ(saved, (std::vector<QString>{"EaglePath", "EagleVersionSet"}));

    // One registered installation: no lock question, the project stays open.
    saved.clear();
    asked.clear();
    menuPort().findEagle = [this] { vars["gEagleInstallCount"] = 1; return int16_t(0); };
    vars["gProjectOpen"] = 1;
    EXPECT_EQ(Select_Eagle_Exe(), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(projects.isEmpty());

    // Several: the lock question, No by default; the open project closes.
    menuPort().findEagle = [this] { vars["gEagleInstallCount"] = 2; vars["gEagleInstallIndex"] = 1; return int16_t(0); };
    int16_t combo = -1;
    menuPort().setEagleComboIndex = [&](int16_t i) { combo = i; };
    // The button queue is empty by now, so the lock question gets its default answer. That is No,
    // which leaves gEagleVersionLocked at 0, and this choice is saved too.
    EXPECT_EQ(Select_Eagle_Exe(), 0);
    ASSERT_EQ(asked.size(), 1u);
    // The mask 0x30F keeps the button set (0x00F) and the default button (0x300) and drops the
    // icon bits.
    EXPECT_EQ(asked[0].style & 0x30F, P::YesNo | P::DefaultButton2);
    EXPECT_EQ(vars["gEagleVersionLocked"], 0);
    EXPECT_EQ(saved.back(), "EagleVersionLocked");
    EXPECT_EQ(projects, QStringList{"<closed>"});
    // Starts at -1 so that a call that never happened differs from index 0; the value passed is
    // gEagleInstallIndex.
    EXPECT_EQ(combo, 1);
}

TEST(MenuSideActions, AssociatedProgramAndPlatform)
{
    // A non-empty start value shows that the lookup leaves its output alone when it returns 4 for
    // an extension without a program.
    QString program = "unchanged";
    EXPECT_EQ(Get_Associated_Program(".zzqqxx", program), 4);
    EXPECT_EQ(program, "unchanged");
    EXPECT_FALSE(IsWinXP());
}

TEST_F(MenuHandlers, MenusOpenedFromTheMenuBarAndClicked)
{
    // The click below has to meet an enabled action, since Qt does not trigger a disabled one.
    kivtest::setWindowPlaceholder(kiv::windows::Window::frmModuldatenDB);
    auto w = kivtest::makeMenuWindow();
    connectMainMenu(w.get());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QMenu* menu = w->findChild<QMenu*>("mMCUFlasher");
    // Unlike the two waits for exposure, the result is not asserted; the test goes on even if the
    // window does not become active in time.
    QTest::qWaitForWindowActive(w.get());
    // Opens the menu through the menu bar. It must be on screen before actionGeometry() gives a
    // useful place to click.
    w->menuBar()->setActiveAction(menu->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    vars["gModuldatenOpen"] = 1;
    QAction* werksdaten = kivtest::item(w.get(), "mWerksdaten");
    // The centre of the item is given in the menu's own coordinates, which mouseClick expects for
    // that widget.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(werksdaten).center());
    // Same guard as in the first handler test, reached here by a real click through the connected
    // signal instead of runMenuItem.
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(lastBox().text, LNG_Get_Text(2368));
}
