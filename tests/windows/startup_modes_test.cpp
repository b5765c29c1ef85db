// Start-up without a window: names, folders, start modes chosen by the settings, the
// timers armed, the daily version check, the first-start marker and the shutdown row.
#include "tests/windows/startup_fixture.h"
#include "shell/windows/window_list.h"
#include "tests/common/recorders.h"
#include "tests/common/sql_script.h"
#include "tests/common/all_state.h"
#include "factorydb/logdb/run_log.h"
#include "factorydb/logdb/run_log_writers.h"

#include "shell/settings/settings_values.h"
#include "shell/settings/slot_flags.h"
#include "shell/settings/settings_flasher.h"

#include <QDate>

using kiv::startup::mainState;

namespace {

// Plays program starts without a window: a test writes a settings file, calls MDIForm_Load, and
// where needed calls MDIForm_Activate, the timer handlers and Pre_Exit_Commands by hand in the
// order a real run would. Timers are checked as flags in mainState, windows as show counts, and
// log output as recorded status rows. A load leaves the instance mutex open and fills shared
// globals, so a test that starts the program again closes the mutex and calls resetAll first. The
// scratch folder stays the same throughout a test, which lets one start see files left by the
// previous one.
TEST_F(StartupTest, FreshStartDerivesNamesAndFoldersAndCreatesTheSettingsFile)
{
    // Without this the load would read an existing file and the checks for created keys below
    // would prove nothing.
    ASSERT_FALSE(QFile::exists(ini()));
    kiv::startup::MDIForm_Load();
    EXPECT_EQ(gExeName, "KIV_Tevarin");
    EXPECT_EQ(gExeFileName, "KIV_Tevarin.exe");
    EXPECT_EQ(gProgramTitle, "KIV Tevarin");
    EXPECT_EQ(gMainCaptionPrefix, "KIV Tevarin ");
    EXPECT_EQ(gIniFileName, "KIV_Tevarin.ini");
    EXPECT_EQ(gDefFileName, "KIV_Tevarin.def");
    EXPECT_EQ(gAppPath, dir.path());
    EXPECT_EQ(gDataPath, dir.path() + "/DATA");
    EXPECT_EQ(gManualPath, dir.path() + "/Manual");
    EXPECT_EQ(gProjectPath, dir.path() + "/Quadrel/projects");
    EXPECT_TRUE(gErrorHandlersOn);
    EXPECT_EQ(gMcuFamilyNames[0], "ST7521");
    EXPECT_EQ(gMcuFamilyNames[6], "HCS08DZ128");
    EXPECT_EQ(gMcuFamilyIndex, 2);
    EXPECT_TRUE(gStartupDone);
    EXPECT_TRUE(kiv::instance::mutexOpen());
    EXPECT_TRUE(mainState().zipObjectsCreated);

    ASSERT_TRUE(QFile::exists(ini()));
    // Samples keys from the sections. The first entry names std::pair so that the element type can
    // be deduced; the braces after it convert to that type. A key with an empty value passes,
    // since the marker text stands for a missing key.
    for (auto [section, k] : {std::pair{"LngPtnr", "LngId"}, {"Flasher", "CanInterface"}, {"General", "CheckUpdateRecent"},
                              {"Eagle", "MaxLastProjects"}, {"Flasher", "ApiExeActive"}})
        EXPECT_NE(key(section, k), "<absent>") << k;
    EXPECT_EQ(gStartMode, 0);
    EXPECT_EQ(kiv::flasher::systemWindowShowCount(), 0);
    // A normal start arms the timer for the start-up row and leaves both production timers off.
    EXPECT_TRUE(mainState().timers.tiLogStartup);
    EXPECT_FALSE(mainState().timers.tiProductionUpdater);
    EXPECT_FALSE(mainState().timers.tiLogProductionStat);
}

// One settings text with what a load must make of it. startMode and kivMode are separate results:
// burn-in has start mode 0 like a normal start, but kivMode 1.
struct ModeCase {
    const char* name;
    const char* settings;
    int16_t startMode;
    int16_t kivMode;
    int systemWindowShows;
    int burnInShows;
    bool production;
};

TEST_F(StartupTest, StartModesFollowTheSettings)
{
    // FlasherActive wins over ProductionActive for the start mode, giving 1 instead of 2, while
    // gKivMode still becomes 1. ProductionActive=2 opens the burn-in window and starts no
    // production timers.
    const ModeCase cases[] = {
        {"normal", "", 0, 0, 0, 0, false},
        {"flasher", "[Flasher]\r\nFlasherActive=1\r\n", 1, 0, 1, 0, false},
        {"flasher over production", "[Flasher]\r\nFlasherActive=1\r\n[Production]\r\nProductionActive=1\r\n", 1, 1, 1, 0, false},
        {"production", "[Production]\r\nProductionActive=1\r\n", 2, 1, 0, 0, true},
        {"burn-in", "[Production]\r\nProductionActive=2\r\n", 0, 1, 0, 1, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass left the mutex open; it is closed so that this load begins like a
        // newly started program.
        kiv::instance::closeMutex();
        resetAll();
        QFile::remove(ini());
        writeIni(QByteArray("[LngPtnr]\r\nLngId=1\r\n") + c.settings);
        kiv::startup::MDIForm_Load();
        EXPECT_EQ(gStartMode, c.startMode);
        EXPECT_EQ(gKivMode, c.kivMode);
        EXPECT_EQ(kiv::flasher::systemWindowShowCount(), c.systemWindowShows);
        // The fixture presets gFlasherOld to -1, so 0 shows that the load has set it on the way to
        // the system window.
        if (c.systemWindowShows)
            EXPECT_EQ(gFlasherOld, 0);
        EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmAddOnBurnIn), c.burnInShows);
        EXPECT_EQ(mainState().timers.tiProductionUpdater, c.production);
        EXPECT_EQ(mainState().timers.tiProductionUpdaterInterval, c.production ? 10 : 0);
        EXPECT_EQ(mainState().timers.tiLogProductionStat, c.production);
        // The start-up row timer and the production timers exclude each other: production mode
        // does not arm the one that the other modes use.
        EXPECT_EQ(mainState().timers.tiLogStartup, !c.production);
        EXPECT_TRUE(gStartupDone);
    }
}

TEST_F(StartupTest, ProductionWithProgrammingBoxSwitchesToAdapterFive)
{
    // 0 proves that the adapter is switched, 5 that a correct setting stays as it is.
    for (const char* iface : {"0", "5"}) {
        SCOPED_TRACE(iface);
        kiv::instance::closeMutex();
        resetAll();
        writeIni(QByteArray("[Flasher]\r\nCanInterface=") + iface +
                 "\r\n[Production]\r\nProductionActive=1\r\nProductionProgBoxActive=1\r\n");
        kiv::startup::MDIForm_Load();
        EXPECT_EQ(gCanInterface, 5);
        // The switch is saved to the file too, so it outlasts this run.
        EXPECT_EQ(key("Flasher", "CanInterface"), "5");
    }
    // without the programming box the adapter stays
    kiv::instance::closeMutex();
    resetAll();
    writeIni("[Flasher]\r\nCanInterface=0\r\n[Production]\r\nProductionActive=1\r\nProductionProgBoxActive=0\r\n");
    kiv::startup::MDIForm_Load();
    EXPECT_EQ(key("Flasher", "CanInterface"), "0");
}

TEST_F(StartupTest, DailyVersionCheckAtMostOncePerCalendarDay)
{
    // Taken once for the whole table. The load asks for the date itself, so a run across midnight
    // would make the "today" row look due.
    const QDate today = QDate::currentDate();
    struct C { const char* name; QString stored; bool due; };
    // An empty date and a stored 0 both count as no earlier check, so the check is due.
    const C cases[] = {
        {"today", kiv::settings::dateText(today), false},
        {"yesterday", kiv::settings::dateText(today.addDays(-1)), true},
        {"empty", QString(), true},
        {"zero date", "0", true},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        kiv::instance::closeMutex();
        resetAll();
        writeIni(("[General]\r\nCheckUpdateRecent=" + c.stored + "\r\n").toUtf8());
        kiv::startup::MDIForm_Load();
        // The load arms the check and writes today's date in one go, before the timer has run. The
        // day is therefore used up once the check is armed, whatever its outcome.
        EXPECT_EQ(mainState().timers.tiDownloadCheckDelay, c.due);
        if (c.due)
            EXPECT_EQ(key("General", "CheckUpdateRecent"), kiv::settings::dateText(today));
        else
            EXPECT_EQ(key("General", "CheckUpdateRecent"), c.stored);
    }
    // no automatic check outside the normal start mode
    kiv::instance::closeMutex();
    resetAll();
    // The empty date would make the check due, so the flasher mode alone keeps the timer off.
    writeIni("[Flasher]\r\nFlasherActive=1\r\n[General]\r\nCheckUpdateRecent=\r\n");
    kiv::startup::MDIForm_Load();
    EXPECT_FALSE(mainState().timers.tiDownloadCheckDelay);
}

TEST_F(StartupTest, FirstStartMarkerOpensTheProjectUpdateOnceInNormalAndBurnInModes)
{
    struct C { const char* name; const char* settings; bool shown; };
    // Both 2 and 1331 count as a first-start marker. Flasher and production starts ignore it even
    // though it is set.
    const C cases[] = {
        {"normal 1331", "[Eagle]\r\nInitialStart=1331\r\n", true},
        {"normal 2", "[Eagle]\r\nInitialStart=2\r\n", true},
        {"burn-in", "[Eagle]\r\nInitialStart=1331\r\n[Production]\r\nProductionActive=2\r\n", true},
        {"flasher", "[Eagle]\r\nInitialStart=1331\r\n[Flasher]\r\nFlasherActive=1\r\n", false},
        {"production", "[Eagle]\r\nInitialStart=1331\r\n[Production]\r\nProductionActive=1\r\n", false},
        {"none", "[Eagle]\r\nInitialStart=0\r\n", false},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        kiv::instance::closeMutex();
        resetAll();
        writeIni(c.settings);
        kiv::startup::MDIForm_Load();
        // Read after the load and before the activation, so the comparison below covers what the
        // activation does and not a correction made by the load.
        const QString before = key("Eagle", "InitialStart");
        kiv::startup::MDIForm_Activate();
        // A window can be activated many times in one run; the second call must not open the
        // project update again.
        kiv::startup::MDIForm_Activate();
        EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmUpdateProjects), c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(kiv::projects::lastUpdateProjectsFirstStart(), 1);
            EXPECT_EQ(key("Eagle", "InitialStart"), "0");
        } else {
            // In the modes that do not show the update the marker stays in the file, so a later
            // normal start can still act on it.
            EXPECT_EQ(key("Eagle", "InitialStart"), before);
        }
    }
}

TEST_F(StartupTest, StartupRowAndShutdownRowCarryTheModesTitles)
{
    writeIni("[Flasher]\r\nFlasherActive=1\r\n");
    kiv::startup::MDIForm_Load();
    kiv::startup::tiLogStartup_Timer();
    // The handler disarms its own timer, so the start-up row is written once per run.
    EXPECT_FALSE(mainState().timers.tiLogStartup);
    ASSERT_EQ(kivtest::loggedStatusRows().size(), 1u);
    const auto& start = kivtest::loggedStatusRows()[0];
    EXPECT_EQ(start.rec.log_title, "Programm geöffnet (kein Produktionsfenster)...");
    EXPECT_EQ(start.rec.log_text, "KIV_Flasher_Version=1");
    EXPECT_EQ(start.rec.prog_state, 1);
    EXPECT_EQ(start.rec.log_type, 1);
    EXPECT_TRUE(start.logRow && start.errorSuppressed);

    Pre_Exit_Commands();
    const auto& stop = kivtest::loggedStatusRows().back();
    EXPECT_EQ(stop.rec.log_title, "Programm geschlossen, Produktionsfenster nicht aktiv");
    EXPECT_EQ(stop.rec.log_text, "Programm wurde ganz normal beendet.");
    EXPECT_EQ(stop.rec.prog_state, 0);
    EXPECT_EQ(stop.rec.log_type, 2);
    EXPECT_TRUE(stop.logRow && stop.errorSuppressed);
    // The exit itself releases the mutex, which lets another start follow at once.
    EXPECT_FALSE(kiv::instance::mutexOpen());
    // This was the sole instance, so freeing its slot leaves an empty list; the key itself
    // remains.
    EXPECT_EQ(key("Flasher", "ApiExeActive"), "");

    kiv::instance::closeMutex();
    resetAll();
    writeIni("[Production]\r\nProductionActive=1\r\n");
    kiv::startup::MDIForm_Load();
    Pre_Exit_Commands();
    EXPECT_EQ(lastTitle(), "Programm ordnungsgemäß geschlossen...");

    // production selected, but the production timers never started (an S0 stamping run)
    resetAll();
    // Sets the mode without a load, so no production timer is armed. The exit title therefore
    // depends on the timers as well as on the mode, or this case would give the same title as the
    // one above.
    gStartMode = 2;
    Pre_Exit_Commands();
    EXPECT_EQ(lastTitle(), "Programm geschlossen, aber Login-Fenster war davor schon zu");
}

// The handler is called three times and one row is expected, from the first call. An open login
// blocks the second call and silent mode the third.
TEST_F(StartupTest, ProductionStateRowOnlyWhileNoLoginAndNoAutomaticMode)
{
    writeIni("[Production]\r\nProductionActive=1\r\n");
    kiv::startup::MDIForm_Load();
    kiv::startup::tiLogProductionStat_Timer();
    gLoginOpen = 1;
    kiv::startup::tiLogProductionStat_Timer();
    // Closed again so that silent mode is the one remaining reason for the third call to write
    // nothing.
    gLoginOpen = 0;
    gSilentMode = 1;
    kiv::startup::tiLogProductionStat_Timer();
    ASSERT_EQ(kivtest::loggedStatusRows().size(), 1u);
    EXPECT_FALSE(kivtest::loggedStatusRows()[0].logRow);
    EXPECT_FALSE(kivtest::loggedStatusRows()[0].errorSuppressed);
}

// A run whose mirror rows the mirror server refused waits in the station's file: the end of
// the program names it in a row of its own, and the next start writes it to the mirror
// before anything else.
TEST_F(StartupTest, RunsWaitingForTheMirrorAreNamedAtTheEndAndWrittenAtTheNextStart)
{
    const QString log = dir.path() + "/log.db";
    const QString mirror = dir.path() + "/mirror.db";
    ASSERT_TRUE(kivtest::runSqlOnFile(log, kivtest::sqlScriptOf("factorydb/schema/log_sqlite.sql")));
    ASSERT_TRUE(kivtest::runSqlOnFile(mirror, kivtest::sqlScriptOf("factorydb/schema/mirror_sqlite.sql")));
    const QByteArray stores = "[Production]\r\nLogdatenbank=" + log.toUtf8() + "\r\n";
    // The mirror address points at a local port where no server is expected to answer, so the
    // mirror write fails while the log database beside it works.
    writeIni(stores + "SqlServerKiv=odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=kiv;Uid=kiv;"
                      "Pwd=geheim;\r\n");
    kiv::startup::MDIForm_Load();
    VERKAUFSARTIKEL_STR rec;
    rec.VA_Artikelnummer = "VA500100";
    rec.Teilenummer = "100100";
    rec.Bootloader_ID = "1FFFFFF0";
    rec.Modul_Seriennummer = 1001;
    rec.KIV_Codes = 0;
    rec.KIV_Code_List = {KIV_CODE_STR{}};
    rec.Auftrag.ANR = "VA260001";
    rec.Auftrag.MENG = 2;
    QString err;
    gErrorHandlersOn = false;
    // The save reports success although the mirror is unreachable: the log row is what counts, and
    // the mirror rows are kept for later.
    ASSERT_EQ(DB_ADO_Save_Logdaten_Produktion(0, rec, rec.VA_Artikelnummer, err), 0) << err.toStdString();
    ASSERT_EQ(kiv::factorydb::logdb::pendingMirrorRuns(), 1);
    Pre_Exit_Commands();
    const auto& rows = kivtest::loggedStatusRows();
    // Rows are addressed from the end because the load may have written some of its own; the last
    // two belong to the exit.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2].rec.log_text, "Programm wurde ganz normal beendet.");
    const auto& waiting = rows.back();
    EXPECT_TRUE(waiting.rec.log_title.startsWith("Läufe, die auf die Spiegel-Datenbank warten: 1. Ihre Zeilen stehen in "))
        << waiting.rec.log_title.toStdString();
    EXPECT_TRUE(waiting.rec.log_title.contains("mirror_pending.dat")) << waiting.rec.log_title.toStdString();
    EXPECT_EQ(waiting.rec.log_category, 1);
    EXPECT_EQ(waiting.rec.prog_state, 0);
    EXPECT_TRUE(waiting.logRow);
    // Baseline for the second half: the table is still empty, so the row found later must come
    // from the next start.
    EXPECT_EQ(kivtest::scalarOnSqlite(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\""), "0");

    // the next start, with the mirror answering
    kiv::instance::closeMutex();
    // Clears the globals but not the scratch folder, so both databases and the file of waiting
    // rows are there for the next start.
    resetAll();
    writeIni(stores + "SqlServerKiv=" + mirror.toUtf8() + "\r\n");
    kiv::startup::MDIForm_Load();
    // The load alone has delivered the run; no timer handler was called. The three key columns
    // identify the record saved above, and a count of 1 also rules out a double write.
    EXPECT_EQ(kivtest::scalarOnSqlite(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\" WHERE \"MNR\" = 'VA500100' AND "
                                              "\"ANR\" = 'VA260001' AND \"IDNR\" = 1001"),
              "1");
    EXPECT_EQ(kiv::factorydb::logdb::pendingMirrorRuns(), 0);
    // Once nothing is waiting the file is removed, not left empty.
    EXPECT_FALSE(QFile::exists(kiv::factorydb::logdb::keptMirrorFile()));
    bool named = false;
    // Searches the whole list, as the position of this row among the start-up rows is not part of
    // the rule.
    for (const auto& r : kivtest::loggedStatusRows())
        named = named || r.rec.log_title.startsWith("Spiegel-Datenbank nachgetragen: MNR VA500100 ANR VA260001 IDNR 1001");
    EXPECT_TRUE(named);
    Pre_Exit_Commands();
    // With no run waiting the exit adds no further row, so the normal closing row is the last one
    // again.
    EXPECT_EQ(kivtest::loggedStatusRows().back().rec.log_text, "Programm wurde ganz normal beendet.");
}

TEST_F(StartupTest, ExitFreesOnlyThisInstancesSlot)
{
    writeIni("[Flasher]\r\nApiExeActive=0,1\r\n");
    // Replaces the fixture's answer of false. With another instance running, slots 0 and 1 in the
    // file count as taken, and this start gets 2.
    kiv::apislots::setOtherInstanceTest([] { return true; });
    kiv::startup::MDIForm_Load();
    EXPECT_EQ(gApiInstance, 2);
    EXPECT_EQ(key("Flasher", "ApiExeActive"), "0,1,2");
    Pre_Exit_Commands();
    // The exit removes its own 2 and leaves the entries of the other instances, which would
    // otherwise lose their slots while still running.
    EXPECT_EQ(key("Flasher", "ApiExeActive"), "0,1");
}

} // namespace
