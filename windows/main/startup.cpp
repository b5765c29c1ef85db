/*
 * Takes the main window from creation to normal running and back down, keeping the timer flags,
 * the registered view and the zip objects in file-level stores. MDIForm_Load fills the menu ports,
 * reads texts, command line and configuration, and only then picks a mode from the globals. Steps
 * change the flags in mainState() and hand the set to the view through timersChanged(). Closing
 * runs through MDIForm_Unload into Pre_Exit_Commands, which still needs those flags for the
 * shutdown row.
 */
#include "windows/main/startup.h"
#include "records/adapter_numbers.h"

#include "shell/helpers/batch_exit.h"
#include "shell/prompt/dialog_handler.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/instance_slots.h"
#include "codegen/codegen_globals.h"
#include "windows/system/frm_system_show.h"
#include "factorydb/logdb/run_log.h"
#include "graph/eagle_module.h"
#include "platform/instance_lock/instance_lock.h"
#include "production/production_log.h"
#include "production/production_windows.h"
#include "projects/project_windows.h"
#include "projects/zip/zip_unzip.h"
#include "service/service_windows.h"
#include "windows/main/menu_wiring.h"
#include "windows/main/menu_handlers.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_general.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_read.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/texts/module_texts.h"
#include "platform/state/reset_registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <cstdio>
#include <memory>

namespace kiv::startup {
namespace {
MainWindowView g_noView;
MainWindowView* g_view = nullptr;

// A function-local static is built on first use, so it does not matter in which order files
// initialise their statics.
MainState& stateStore()
{
    static MainState s;
    return s;
}

struct ZipObjects {
    std::unique_ptr<cUnzip> unzip;
    std::unique_ptr<cZip> zip;
};
ZipObjects& zipObjects()
{
    static ZipObjects z;
    return z;
}

void timersChanged()
{
    view()->timersChanged(mainState().timers);
}

// Title and text are set after the fill so that it cannot overwrite them.
void writeEventRow(int16_t state, int16_t type, const QString& title, const QString& text, int16_t category = 0)
{
    PRODUCTION_LOG_STR rec;
    Production_Log_Fill(rec, category, state, type, QString());
    rec.log_title = title;
    rec.log_text = text;
    int16_t writeRow = -1;
    int16_t suppress = -1;
    Production_Log_DB_Status(rec, writeRow, suppress);
}
} // namespace

MainState& mainState() { return stateStore(); }
void setView(MainWindowView* v) { g_view = v; }
// Falls back to the empty view, so callers need no null check.
MainWindowView* view() { return g_view ? g_view : &g_noView; }

int64_t dayBoundariesSince(const QDate& recent, const QDate& today)
{
    // Without a stored date the result is 1, which makes the daily check due. Otherwise the 10th
    // to the 12th gives 2, the same day 0, and a date in the future a negative number, so no check
    // runs.
    if (!recent.isValid())
        return 1;
    return recent.daysTo(today);
}

QString shutdownTitle()
{
    // The timer flag is tested before the mode: a production start sets both, so the second title
    // appears only when gStartMode is 2 while the flag is off.
    if (mainState().timers.tiLogProductionStat)
        return QStringLiteral("Programm ordnungsgemäß geschlossen...");
    if (gStartMode == 2)
        return QStringLiteral("Programm geschlossen, aber Login-Fenster war davor schon zu");
    return QStringLiteral("Programm geschlossen, Produktionsfenster nicht aktiv");
}

void MDIForm_Load()
{
    MainWindowView* w = view();
    MainState& st = mainState();
    kiv::menu::installProgramPorts();

    // Texts, menu captions, window size and place.
    LNG_Init_Module_Texts();
    w->setMenuCaptions();
    w->setGeometryTwips(200, 200, 10100, 9800);

    // Program name strings and icon.
    kiv::shell::setProgramNames(QFileInfo(kiv::shell::programFilePath()).completeBaseName());
    w->setProgramIcon();
    w->setAboutCaption(LNG_Get_Text(2343) + gProgramTitle + QStringLiteral("..."));

    // The instance mark; a second instance starts all the same.
    kiv::instance::createMutex(gExeName);

    gErrorHandlersOn = true;
    Init_Eagle_Module();
    Init_Name_Check_Tables();

    // Command line (a bad one ends the process).
    kiv::startup::parseCommandLine();

    // Configuration is read after the command line; the mode decisions below need the values of
    // both.
    kiv::shell::fillMcuFamilyNames();
    Read_Config();

    if (gKivMode == 1)
        w->maximize();
    // An active flasher overrides whatever start mode was set before, including 2.
    if (gFlasherActive == 1)
        gStartMode = 1;
    w->refreshMainCaption();
    w->updateLastProjectsMenu();

    // Mode dispatch.
    if (gGenerateS0Mode == 1) {
        // S0 stamping comes first in the dispatch, so it wins even if a start mode is set as well.
        kiv::startup::generateS0();
    } else if (gStartMode == 1 || gFlashCmdMode == 1) {
        kiv::menu::mFlasher_Click();
        // Clearing the marker keeps MDIForm_Activate from opening the project update in this mode.
        gInitialStart = 0;
    } else if (gStartMode == 2) {
        st.timers.tiProductionUpdaterInterval = 10;
        st.timers.tiProductionUpdater = true;
        gInitialStart = 0;
        // The programming box is used with PCAN-Basic, so another configured adapter is replaced
        // and the new choice is stored.
        if (gProductionProgBoxActive == 1 && gCanInterface != kiv::can::kPcanBasic) {
            gCanInterface = kiv::can::kPcanBasic;
            Save_Config_INI(QStringLiteral("CanInterface"), 0);
        }
        st.timers.tiLogProductionStat = true;
    } else if (gProductionActive == 2) {
        kiv::menu::mAddOnBurnIn_Click();
    }

    // The production branch is the one that arms the updater, so such a start skips the start-up
    // log timer and relies on the production one set above.
    if (!st.timers.tiProductionUpdater)
        st.timers.tiLogStartup = true;

    // Zip objects.
    zipObjects().unzip = std::make_unique<cUnzip>();
    zipObjects().zip = std::make_unique<cZip>();
    st.zipObjectsCreated = true;

    // Add-ons menu.
    w->setMenuItemVisible(QStringLiteral("mAddOns"), true);
    w->setMenuItemVisible(QStringLiteral("mAddOnKestCanVelk"), true);
    w->setMenuItemVisible(QStringLiteral("mAddOnBurnIn"), true);
    w->setMenuItemVisible(QStringLiteral("mAddOnORN"), true);
    w->setMenuItemVisible(QStringLiteral("mAddOnBrussoVarskRIru"), false);

    // Daily version check.
    if (gStartMode != 0) {
        w->setMenuItemVisible(QStringLiteral("mCheckUpdate"), false);
    } else if (dayBoundariesSince(gCheckUpdateRecent, QDate::currentDate()) >= 1) {
        // The date is stored when the check is armed, not when it finishes. A second start on the
        // same day therefore gets 0 boundaries and arms nothing.
        st.timers.tiDownloadCheckDelay = true;
        gCheckUpdateRecent = QDate::currentDate();
        Save_Config_INI(QStringLiteral("CheckUpdateRecent"), 0);
    }
    // One hand-over after the last flag is set; a flag changed below this line would not reach the
    // window.
    timersChanged();

    // From here on a terminate signal may close the window; before it, the signal is only noted.
    gStartupDone = true;
    // runs the mirror did not take before the last end go first, before any item
    if (gFlashCmdMode != 1 && gGenerateS0Mode != 1)
        kiv::factorydb::logdb::writeKeptMirrorRows();
}

void MDIForm_Activate()
{
    if (gInitialStart != kInitialStartUpdateProjects)
        return;
    frmUpdateProjects_Show(1);
    // Cleared after the show call, so an end of the program before this point leaves the stored
    // marker for the next start.
    gInitialStart = 0;
    Save_Config_INI(QStringLiteral("InitialStart"), 0);
}

void MDIForm_Unload()
{
    Pre_Exit_Commands();
    if (gFlashCmdMode == 1)
        PreExitProcess(2, QString());
}

void tiLogStartup_Timer()
{
    kiv::menu::tiLogStartup_Timer(nullptr, gStartMode);
    // One-shot timer: the flag drops after the step has run and the view is told. The production
    // timer below keeps its flag and goes on repeating.
    mainState().timers.tiLogStartup = false;
    timersChanged();
}

void tiLogProductionStat_Timer()
{
    kiv::menu::tiLogProductionStat_Timer();
}

void timerStopped(const QString& name)
{
    // Only the flags are brought in line here. The view is not called, because the window has
    // already stopped the timer itself.
    MainTimers& t = mainState().timers;
    if (name == QLatin1String("tiDownloadCheckDelay"))
        t.tiDownloadCheckDelay = false;
    else if (name == QLatin1String("tiProductionUpdater")) {
        t.tiProductionUpdater = false;
        t.tiProductionUpdaterInterval = 0;
    }
}

void resetStartup()
{
    stateStore() = MainState();
    // Assigning fresh objects destroys the old zip objects; the view is not owned, so its pointer
    // is merely dropped.
    zipObjects() = ZipObjects();
    g_view = nullptr;
}

KIV_REGISTER_RESET(Stores, resetStartup)

bool refuseUnreadableProgramFolder(bool commandLineRun)
{
    const QByteArray folder = kiv::shell::programFolderNotUtf8();
    if (folder.isEmpty())
        return false;
    const QString text = LNG_Get_Text(5404).arg(QFile::decodeName(folder));
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    // Flushed before the box opens, so the reason is on standard error while the box waits.
    std::fflush(stderr);
    if (!commandLineRun) {
        kiv::prompt::installDialogs();
        kiv::prompt::msgBox(text, kiv::prompt::Critical, kiv::prompt::programTitle());
    }
    return true;
}

} // namespace kiv::startup

// The shutdown row follows the closing of windows and CAN channel. Its title reads the timer
// flags, so resetting the state earlier would log the wrong mode.
void Pre_Exit_Commands()
{
    using namespace kiv::startup;
    // Free this instance's slot.
    Release_Api_Exe_Slot();
    // The instance mark.
    if (kiv::instance::mutexOpen())
        kiv::instance::closeMutex();
    // The other windows.
    if (gFlashCmdMode != 1)
        view()->unloadOtherWindows();
    // The main CAN channel.
    kiv::startup::closeMainChannel();
    // Shutdown row.
    writeEventRow(0, 2, shutdownTitle(), QStringLiteral("Programm wurde ganz normal beendet."));
    // runs whose mirror rows wait in the station's file: said in a row of their own and on
    // standard error
    const QString waiting = kiv::factorydb::logdb::keptMirrorRunsText();
    if (!waiting.isEmpty()) {
        writeEventRow(0, 2, waiting, QString(), 1);
        qWarning().noquote() << waiting;
    }
}
