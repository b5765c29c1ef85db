// The main menu's click handlers, the main window's timer steps and side actions.
#include "windows/main/menu_handlers.h"

#include "can/adapters/adapter_families.h"
#include "graph/editors/editor_menu.h"
#include "flasher/s19tools/s19_menu_tools.h"
#include "graph/eagle_module.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "windows/main/main_caption.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMimeDatabase>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <map>

namespace kiv::menu {
namespace {

namespace P = kiv::prompt;

// Connects the main menu's actions to their handlers and holds the steps run by the main window's
// timers. A triggered action calls runMenuItem, which looks up the action's object name in one
// table built on first use; the entries open a window, run a tool dialogue and copy its result
// back, or pass the item on to the port. Program state sits behind menuPort() and is reached
// through var, setVar, text and setText, so a handler sets a flag before the call that depends on
// it. Recent-project entries stay outside the table, because they share one object name and differ
// by their Index property.
constexpr DelegatedItem kDelegatedItems[] = {
    DelegatedItem::mProjektexportieren, DelegatedItem::mProjekimportieren, DelegatedItem::mEncode,
    DelegatedItem::mDecode, DelegatedItem::mXorEncode, DelegatedItem::mXorDecode, DelegatedItem::mXorProjektDecode};

using kiv::windows::Window;

// Without a getter in the port each variable reads as 0, so guards that test for a set flag let
// the action through.
int var(MenuVar v)
{
    return menuPort().get ? menuPort().get(v) : 0;
}

void setVar(MenuVar v, int value)
{
    if (menuPort().set)
        menuPort().set(v, value);
}

QString text(MenuText t)
{
    return menuPort().getText ? menuPort().getText(t) : QString();
}

void setText(MenuText t, const QString& value)
{
    if (menuPort().setText)
        menuPort().setText(t, value);
}

void show(Window w)
{
    if (menuPort().show)
        menuPort().show(w);
}

// Runs an optional port function, or does nothing when it is empty. A return value is dropped, so
// a caller that needs the result has to test and call the function itself.
template <class F, class... A>
void call(const F& f, A&&... args)
{
    if (f)
        f(std::forward<A>(args)...);
}

// Passes just the key, so the variable behind it must have its new value before this call.
void saveKey(const char* key)
{
    if (toolPort().saveConfig)
        toolPort().saveConfig(key);
}

// Shows the message and returns; it does not end the calling handler, which needs its own return.
void stop(const QString& message, const QString& title = {})
{
    P::msgBox(message, P::OkOnly | P::Critical, title);
}

// Accepts both kinds of separator at the end of folder, so "/a" and "/a/" both give "/a/x". An
// empty folder gives "/x", a path at the root, so callers test for an empty folder where that
// matters.
QString joinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith('/') || folder.endsWith('\\'))
        return folder + name;
    return folder + "/" + name;
}

void openUserCode(const QString& extension, const QString& file)
{
    QString program;
    // This is a hint, not a condition: the file is opened afterwards whatever the associated
    // program is, and also when none was found.
    if (Get_Associated_Program(extension, program) == 0 && program.toLower() == "notepad.exe")
        P::msgBox(LNG_Get_Text(2403), P::OkOnly | P::Information);
    call(menuPort().openFileWithProgram, joinPath(text(MenuText::gProjectFolder), file));
}

// The order matters: the setting is changed, then saved by key, then the caption is rebuilt.
void chooseLanguage(int16_t id)
{
    gLngIdSetting = id;
    saveKey("LngId");
    call(toolPort().refreshCaption);
    if (id == 1)
        P::msgBox(LNG_Get_Text(2303), P::OkOnly | P::Information, "mDeutsch");
    else
        P::msgBox(LNG_Get_Text(2304), P::OkOnly | P::Information, "mEnglisch");
}

void chooseAdapterItem()
{
    // the choice closes the flasher window (and the script window with it): said first
    if (var(MenuVar::gFlasherVisible) == 1
        && P::msgBox(LNG_Get_Text(4574), P::YesNo | P::Question, "mCanSchnitstelleSelect") != P::Yes)
        return;
    // The windows close before the adapter is asked for, so cancelling the choice below leaves
    // them closed while the adapter setting stays as it was.
    if (var(MenuVar::gFlasherVisible) == 1)
        call(menuPort().unload, Window::frmSystem);
    if (var(MenuVar::gCanClientConfigOpen) == 1)
        call(menuPort().unload, Window::frmCanClientConfig);
    std::optional<int> chosen = chooseAdapter(gCanInterface, testAdapterLibraries());
    if (!chosen)
        return;
    // The adapter is stored and saved before the bus question, whose result is not used:
    // cancelling there keeps the new adapter with the bus setting it had.
    gCanInterface = int16_t(*chosen);
    saveKey("CanInterface");
    call(toolPort().refreshCaption);
    // The bus of the main CAN, for every family alike.
    chooseChannelBus(0);
}

using Handler = std::function<void()>;

// A guard flag other than 0 keeps the window shut and shows the reason. A literal guardMessage
// takes precedence over the numbered text in guardText.
void runOpener(const MenuOpener& o)
{
    if (o.guardFlag != MenuVar::None && var(o.guardFlag) != 0) {
        stop(o.guardMessage ? QString::fromUtf8(o.guardMessage) : LNG_Get_Text(o.guardText),
             o.guardTitle ? QString(o.guardTitle) : QString());
        return;
    }
    show(o.window);
}

const std::map<QString, Handler>& handlers()
{
    // Built once, on the first call. Assigning by name means that a later entry replaces an
    // earlier one with the same name, so the hand-written entries below win over menuOpeners() and
    // the adapter families.
    static const std::map<QString, Handler> table = [] {
        std::map<QString, Handler> t;
        for (const MenuOpener& o : menuOpeners())
            t[o.item] = [&o] { runOpener(o); };
        // The adapter families' settings windows.
        for (const kiv::can::AdapterFamily& f : kiv::can::adapterFamilies())
            if (!f.setupMenuItem.isEmpty()) {
                const Window w = f.setupWindow;
                t[f.setupMenuItem] = [w] { show(w); };
            }
        t["mFlasher"] = mFlasher_Click;
        // Opens the same window as mFlasher; the flag has to be set before show, and
        // mFlasher_Click sets it back to 0.
        t["mFlasher_Old"] = [] {
            setVar(MenuVar::gFlasherOld, 1);
            show(Window::frmSystem);
        };
        t["mModultest"] = mModultest_Click;
        t["mProduktion"] = mProduktion_Click;
        t["mAddOnBurnIn"] = mAddOnBurnIn_Click;
        t["mEnde"] = [] { call(menuPort().unloadMain); };
        // An empty name is passed to openProject here, whereas mLastProjects_Click passes the name
        // of a known project.
        t["mStarten"] = [] {
            show(Window::frmGrafikprogrammierung);
            call(menuPort().openProject, QString());
        };
        t["mProjectNew"] = [] {
            if (var(MenuVar::gUpdateZNROpen) != 0) {
                stop(QString::fromUtf8("Schließen Sie zuerst das Fenster ZNR_Aktualisieren!"), "cb_Save_Project");
                return;
            }
            show(Window::frmGrafikprogrammierung);
            show(Window::frmProjectName);
        };
        t["mUpdateAllProjects"] = [] {
            // A project is closed only while the graph window is open as well; both happen before
            // the update window appears.
            if (var(MenuVar::gProjectOpen) != 0 && var(MenuVar::gGraphWindowOpen) == 1)
                call(menuPort().closeProject);
            setVar(MenuVar::gUpdateProjectsFirstStart, 0);
            show(Window::frmUpdateProjects);
        };
        t["mUsercodeOpen"] = [] { openUserCode(".c", "user_code.c"); };
        t["mUsercodehOpen"] = [] { openUserCode(".h", "user_code.h"); };
        t["mOpenProjectExplorer"] = [] {
            QString folder = text(MenuText::gProjectFolder);
            if (Folder_Exists(folder))
                call(menuPort().openFolder, folder);
            else
                stop(LNG_Get_Text(2268) + folder + LNG_Get_Text(2269), "mUsercodeOpen");
        };
        t["mHandbuch"] = [] { call(menuPort().openFileWithProgram, joinPath(text(MenuText::gManualPath), "Manual.pdf")); };
        t["mProduktionsfensterHilfe"] = [] {
            call(menuPort().openFileWithProgram,
                 joinPath(text(MenuText::ProductionManualFolder), "KIV_Tevarin_Produktionsfenster.pdf"));
        };
        t["mTeamviewer"] = [] {
            QString program = text(MenuText::RemoteSupportProgram);
            // Falls back to a program in the manual folder when no path is set. Either path is
            // started only if the file exists; otherwise the message names the path that was
            // tried.
            if (program.isEmpty())
                program = joinPath(text(MenuText::gManualPath), "KIVQS.exe");
            if (QFileInfo(program).isFile())
                call(menuPort().startProgram, program);
            else
                stop(LNG_Get_Text(2305) + program, "mTeamviewer_Click");
        };
        t["mDeutsch"] = [] { chooseLanguage(1); };
        t["mEnglish"] = [] { chooseLanguage(2); };
        t["mCheckUpdate"] = [] {
            // A port without socketAvailable counts as no connection, and the user is told so; the
            // timer's check in tiDownloadCheckDelay_Timer stays silent instead.
            if (!menuPort().socketAvailable || !menuPort().socketAvailable()) {
                stop(LNG_Get_Text(2398), "mCheckUpdate");
                return;
            }
            // Set before startVersionDownload, which reads it to decide whether a missing download
            // folder is reported. Stopping the timer below keeps the delayed check from following
            // this one.
            setVar(MenuVar::gUpdateCheckAsked, 1);
            if (QTimer* timer = menuPort().downloadCheckTimer ? menuPort().downloadCheckTimer() : nullptr)
                timer->stop();
            startVersionDownload();
        };
        t["mSetEagleExe"] = [] { Select_Eagle_Exe(); };
        t["mAddOnBrussoVarskRIru"] = [] {
            if (var(MenuVar::gFlasherVisible) == 0)
                stop(QString::fromUtf8("Öffnen Sie zuerst den RUZ_Uvidiro und führen Sie einen Scanvorgang aus !"),
                     "mAddOnBrussoVarskRIru_Click");
        };
        t["mDebugKnopf"] = [] {};
        // Tool actions
        t["mCanSchnitstelleSelect"] = chooseAdapterItem;
        t["mPfad_Werksdatenbank_NEW"] = [] {
            // The flag lives behind the port and cannot be passed by reference, so a local copy
            // goes in and is written back. After a cancelled or refused choice this writes the old
            // value again. The two entries below work the same way.
            int16_t ok = int16_t(var(MenuVar::gWerksdatenbank_OK));
            chooseWerksdatenbank(gWerksdatenbank_Path, ok);
            setVar(MenuVar::gWerksdatenbank_OK, ok);
        };
        t["mPfad_Logdatenbank_IDNr"] = [] {
            int16_t ok = int16_t(var(MenuVar::gLogdatenbank_OK));
            chooseLogdatenbank(gLogdatenbank_Path, ok);
            setVar(MenuVar::gLogdatenbank_OK, ok);
        };
        t["mPfadWerksdaten_Logdaten"] = [] {
            int16_t ok = int16_t(var(MenuVar::gLogdatenbankOldPath_OK));
            chooseLogdatenbankOldPath(gLogdatenbankOldPath, ok);
            setVar(MenuVar::gLogdatenbankOldPath_OK, ok);
        };
        t["mKW_Code"] = kwCodeDialog;
        t["mSpezifischerBaustein"] = [] { specificBlock(text(MenuText::gProjectFolder)); };
        t["mExportUserlib"] = [] {
            // Static, so the last chosen version is offered again for as long as the program runs;
            // it is not saved with the settings.
            static int16_t lastChoice = 0;
            int16_t libVersion = int16_t(var(MenuVar::gProjectLibVersion));
            exportUserlib(libVersion, lastChoice, var(MenuVar::gMcuFamilyIndex), gExportUserlibFolder,
                          text(MenuText::gProjectFolder));
            setVar(MenuVar::gProjectLibVersion, libVersion);
        };
        t["mEEPROM_DB_to_script"] = [] {
            QString start = text(MenuText::cdlEEPROM_DB_InitDir);
            // A stored start folder that no longer exists is replaced by the program folder.
            if (!Folder_Exists(start))
                start = text(MenuText::gAppPath);
            eepromDbToScript(start);
        };
        t["mMergeS19"] = MDIForm1::mMergeS19_Click;
        t["mS19ReadS0"] = MDIForm1::mS19ReadS0_Click;
        t["mS19WriteS0"] = MDIForm1::mS19WriteS0_Click;
        t["mSymbolconvert"] = mSymbolconvert_Click;
        t["mSymbolconvertPCAN"] = mSymbolconvertPCAN_Click;
        t["mEnumConvert"] = mEnumConvert_Click;
        t["mIO_DEF_updaten"] = mIO_DEF_updaten_Click;
        t["mIO_DEF_updaten_ALL"] = mIO_DEF_updaten_ALL_Click;
        // The table key comes from delegatedItemName, so the name returned there must match the
        // action's object name for the menu to find it.
        for (const DelegatedItem item : kDelegatedItems)
            t[QString::fromLatin1(delegatedItemName(item))] = [item] {
                if (menuPort().delegate)
                    menuPort().delegate(item);
            };
        return t;
    }();
    return table;
}

} // namespace

// A new enumerator needs a case here and an entry in kDelegatedItems. Without the case its name is
// "", and two such items would share one table key.
const char* delegatedItemName(DelegatedItem item)
{
    switch (item) {
    case DelegatedItem::mProjektexportieren: return "mProjektexportieren";
    case DelegatedItem::mProjekimportieren: return "mProjekimportieren";
    case DelegatedItem::mEncode: return "mEncode";
    case DelegatedItem::mDecode: return "mDecode";
    case DelegatedItem::mXorEncode: return "mXorEncode";
    case DelegatedItem::mXorDecode: return "mXorDecode";
    case DelegatedItem::mXorProjektDecode: return "mXorProjektDecode";
    }
    return "";
}

// True means that a handler was found and run, not that it succeeded; a cancelled dialogue also
// gives true. The index is used for mLastProjects alone.
bool runMenuItem(const QString& item, int index)
{
    if (item == "mLastProjects") {
        mLastProjects_Click(int16_t(index));
        return true;
    }
    if (item == "mLogDB_MSSQL")
        return false;   // needs its action: see connectMainMenu
    auto it = handlers().find(item);
    if (it == handlers().end())
        return false;
    it->second();
    return true;
}

// Call this once per menu: a second call would add a second connection, and one click would run
// the handler twice. root is the context object, so the connections end when it is destroyed.
void connectMainMenu(QWidget* root)
{
    if (!root)
        return;
    for (const auto& [name, handler] : handlers())
        if (QAction* a = menuItem(root, name))
            QObject::connect(a, &QAction::triggered, root, [name = name] { runMenuItem(name); });
    // An item whose window or command is not built yet is disabled (no click may do nothing).
    for (QAction* a : root->findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !menuItemBuilt(a->objectName()))
            a->setEnabled(false);
    if (QAction* mssql = menuItem(root, "mLogDB_MSSQL")) {
        // The item keeps its own check mark; the choice is not saved.
        mssql->setCheckable(true);
        // Qt switches the check mark before it emits triggered, so isChecked already gives the new
        // state.
        QObject::connect(mssql, &QAction::triggered, root,
                         [mssql] { setVar(MenuVar::gLogDbMssql, mssql->isChecked() ? 1 : 0); });
    }
}

// Clears the flag that mFlasher_Old sets; without this the window would open with the old setting
// after that item was used once.
void mFlasher_Click()
{
    setVar(MenuVar::gFlasherOld, 0);
    show(Window::frmSystem);
}

void mModultest_Click() { show(Window::frmModultestEdit); }

void mAddOnBurnIn_Click() { show(Window::frmAddOnBurnIn); }

// A status other than 0 from locateDatabases stops here with its message. Without that function
// the status is 0 and the login opens. In silent mode the databases are still located, but no
// login window is shown.
void mProduktion_Click()
{
    QString message;
    int16_t status = menuPort().locateDatabases ? menuPort().locateDatabases(message) : 0;
    if (status != 0) {
        stop(message, "mProduktion");
        return;
    }
    if (var(MenuVar::gSilentMode) != 1)
        show(Window::frmLogin);
}

void mLastProjects_Click(int16_t index)
{
    // The index counts from 1, so 1 means gLastProjects[0]. An index of 0 or one past the end of
    // the list is ignored.
    if (index < 1 || index > gLastProjects.size())
        return;
    const QString entry = gLastProjects[index - 1];
    QString name = Get_Path_Name(entry);
    // Cuts a dot and a three-letter extension: "Demo.abc" becomes "Demo". An entry with a longer
    // or shorter extension would give a wrong name.
    name.chop(4);
    // Goes up two levels, from the project file to its folder and on to the folder holding the
    // projects: /work/Demo/Demo.abc leads to /work. It must be set first, since openProject
    // receives the bare name.
    setText(MenuText::gProjectPath, Get_Path_Folder(Get_Path_Folder(entry)));
    call(menuPort().openProject, name);
}

// Fetches the version file into the program folder. A folder setting made of blanks counts as
// missing.
void startVersionDownload()
{
    QString folder = text(MenuText::UpdateDownloadFolder);
    if (folder.trimmed().isEmpty()) {
        // nothing to ask: a check from the menu says which setting is missing
        if (var(MenuVar::gUpdateCheckAsked) == 1) {
            // Cleared so that the message answers one menu click; a later check started by the
            // timer then ends without a message.
            setVar(MenuVar::gUpdateCheckAsked, 0);
            P::msgBox(LNG_Get_Text(3662), P::OkOnly | P::Critical, "mCheckUpdate");
        }
        return;
    }
    call(menuPort().downloadFile, joinPath(folder, "KIV_Tevarin_Version.txt"),
         joinPath(text(MenuText::gAppPath), "KIV_Tevarin_Version.txt"), int16_t(0));
}

// Writes one start entry to the production log and stops the timer, so it does not repeat. The
// timer may be null; the entry is written all the same.
void tiLogStartup_Timer(QTimer* timer, int16_t startMode)
{
    call(menuPort().productionLog, QString::fromUtf8("Programm geöffnet (kein Produktionsfenster)..."),
         "KIV_Flasher_Version=" + QString::number(startMode), true, true);
    if (timer)
        timer->stop();
}

// Leaves its timer running, so the log call repeats with each tick, except in silent mode or while
// the login window is open.
void tiLogProductionStat_Timer()
{
    if (var(MenuVar::gSilentMode) == 0 && var(MenuVar::gLoginOpen) == 0)
        call(menuPort().productionLog, QString(), QString(), false, false);
}

void tiDownloadCheckDelay_Timer(QTimer* timer)
{
    // Stopped first so that it cannot fire again while the check runs; only the branch below
    // starts it again.
    if (timer)
        timer->stop();
    // While the graph window is open and the marker reads "1", the check is put off: the timer
    // restarts with its old interval and the same test is made at the next tick.
    if (var(MenuVar::gGraphWindowOpen) == 1 && menuPort().openProjectDialogMarker
        && menuPort().openProjectDialogMarker() == "1") {
        if (timer)
            timer->start();
        return;
    }
    if (menuPort().socketAvailable && menuPort().socketAvailable())
        startVersionDownload();
}

void tiProductionUpdater_Timer(QTimer* timer)
{
    if (timer) {
        timer->stop();
        // Setting the interval of a stopped timer does not start it. The stored 0 means that a
        // later start() without an argument fires as soon as the event loop is free.
        timer->setInterval(0);
    }
    // In silent mode the production window is unloaded before the updater runs; otherwise it stays
    // open.
    if (var(MenuVar::gSilentMode) == 1)
        call(menuPort().unload, Window::frmProduktion);
    call(menuPort().productionUpdater);
}

// Returns 0 when the choice is complete and 4 when the file dialog or the version question was
// cancelled.
int16_t Select_Eagle_Exe()
{
    MenuPort& h = menuPort();
    QString eaglePath = text(MenuText::gEaglePath);
    FileChoice c;
    c.title = LNG_Get_Text(4573);   // the schematic editor's program, not only a Windows eagle.exe
    // the Linux program and the Windows one
    c.filter = "Eagle (eagle eagle.exe) | eagle eagle.exe";
    const QStringList roots = kiv::graph::eagleInstallRoots();
    // Starts in the folder of the current program if that file exists, else in the first
    // installation root. value(0) gives an empty string for an empty list, where an index access
    // would fail.
    c.startFolder = !eaglePath.isEmpty() && QFileInfo(eaglePath).isFile() ? QFileInfo(eaglePath).absolutePath()
                                                                          : roots.value(0);
    std::optional<QString> chosen = toolPort().openFile ? toolPort().openFile(c) : std::nullopt;
    if (!chosen)
        return 4;
    eaglePath = *chosen;
    // Stored before findEagle, which takes no argument. If the version question is then cancelled,
    // the new path stays in use but is not saved.
    setText(MenuText::gEaglePath, eaglePath);
    if (!h.findEagle || h.findEagle() != 0) {
        std::optional<int> version = askEagleVersion();
        if (!version)
            return 4;
        setVar(MenuVar::gEagleVersionSet, int16_t(*version));
    }
    saveKey("EaglePath");
    saveKey("EagleVersionSet");
    // Runs again because the version may have been set since the first search; the install count
    // and index read below come after this second search.
    call(h.findEagle);
    if (var(MenuVar::gEagleInstallCount) > 1) {
        // No is the default button, so pressing Enter does not lock the version.
        int answer = P::msgBox(LNG_Get_Text(2366), P::YesNo | P::DefaultButton2, "Select_Eagle_Exe");
        setVar(MenuVar::gEagleVersionLocked, answer == P::Yes ? 1 : 0);
        saveKey("EagleVersionLocked");
        if (var(MenuVar::gProjectOpen) != 0) {
            // The open project is closed before the selection moves to the installation found.
            call(h.closeProject);
            call(h.setEagleComboIndex, int16_t(var(MenuVar::gEagleInstallIndex)));
        }
    }
    return 0;
}

// Returns 0 with the program's name, or 4 when the type is unknown or the query fails; program is
// left untouched on 4. The query runs as a separate process, and the caller waits for up to 2
// seconds for its start and 3 for its end.
int16_t Get_Associated_Program(const QString& extension, QString& program)
{
    // MatchExtension judges by the name alone, so ".c" is tested as "file.c" and no such file has
    // to exist. An unknown extension yields the default type, which is refused below.
    QMimeType mime = QMimeDatabase().mimeTypeForFile("file" + extension, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault())
        return 4;
    QProcess p;
    p.start("xdg-mime", {"query", "default", mime.name()});
    if (!p.waitForStarted(2000) || !p.waitForFinished(3000)) {
        p.kill();
        // Gives the killed process time to end, since destroying a QProcess that is still running
        // would wait for it in the destructor.
        p.waitForFinished(500);
        return 4;
    }
    QString reported = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    if (p.exitCode() != 0 || reported.isEmpty())
        return 4;
    program = Get_Path_Name(reported);
    return 0;
}

bool IsWinXP() { return false; }

// Returns the added entries in menu order. The fixed first element shares their object name but
// has index 0, or no Index property, which toInt also reads as 0.
QList<QAction*> lastProjectItems(QMenu* menu)
{
    QList<QAction*> items;
    if (!menu)
        return items;
    for (QAction* a : menu->actions())
        if (a->objectName() == "mLastProjects" && a->property("Index").toInt() > 0)
            items << a;
    return items;
}

// Reuses existing entries by position, adds missing ones and deletes the surplus. With three
// entries and five projects, the first three get new texts and numbers 4 and 5 are created; with
// two projects the third is deleted. Because entries are added and removed at the end, loaded[i]
// keeps the Index i + 1 that its click handler uses.
void updateLastProjectsMenu(QMenu* menu, QAction* element0, const QStringList& lastProjects)
{
    if (!menu || !element0)
        return;
    QList<QAction*> loaded = lastProjectItems(menu);
    qsizetype keep = 0;
    // An empty first path counts as an empty list. keep then stays 0, so the loop at the end
    // removes the entries that were loaded.
    if (lastProjects.isEmpty() || lastProjects.first().isEmpty()) {
        element0->setVisible(false);
    } else {
        element0->setVisible(true);
        keep = lastProjects.size();
        QAction* previous = element0;
        for (qsizetype i = 0; i < lastProjects.size(); ++i) {
            QAction* item = i < loaded.size() ? loaded[i] : nullptr;
            if (!item) {
                item = new QAction(menu);
                item->setObjectName("mLastProjects");
                item->setProperty("Index", int(i + 1));
                // a recent project opens in the graphical-programming window
                item->setEnabled(kiv::windows::windowBuilt(kiv::windows::Window::frmGrafikprogrammierung));
                // The handler holds the position, not the path, so a reused entry opens whatever
                // project stands at that place in gLastProjects when it is clicked.
                QObject::connect(item, &QAction::triggered, item,
                                 [i] { mLastProjects_Click(int16_t(i + 1)); });
                QList<QAction*> all = menu->actions();
                qsizetype at = all.indexOf(previous);
                // Inserts in front of the action that follows the previous entry, which keeps the
                // list together in the middle of a menu. With nothing after it, the null pointer
                // makes insertAction append.
                menu->insertAction(at + 1 < all.size() ? all[at + 1] : nullptr, item);
                loaded << item;
            }
            item->setText(Get_Path_Name(lastProjects[i]));
            item->setVisible(true);
            previous = item;
        }
    }
    // A shrunk or emptied list leaves no stale entries behind.
    for (qsizetype i = keep; i < loaded.size(); ++i) {
        menu->removeAction(loaded[i]);
        delete loaded[i];
    }
}

} // namespace kiv::menu

// Finds the fixed first element and the menu that contains it, then rebuilds the list from
// gLastProjects. Without a main window nothing happens.
void Update_Last_Projects_Menu()
{
    kiv::menu::MenuPort& h = kiv::menu::menuPort();
    QWidget* w = h.mainWindow ? h.mainWindow() : nullptr;
    if (!w)
        return;
    for (QAction* a : w->findChildren<QAction*>("mLastProjects"))
        if (a->property("Index").toInt() == 0 || a->isSeparator())
            for (QObject* o : a->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(o)) {
                    kiv::menu::updateLastProjectsMenu(menu, a, gLastProjects);
                    // One menu is updated. Returning here also matters because the update may have
                    // deleted actions that the outer loop's list still points to.
                    return;
                }
}
