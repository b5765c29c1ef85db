// Logging test runs and programming runs: central store, SQL log catalog, mirror and old
// per-part files, on every back-end a store allows.
#include "factorydb/factory_event_port.h"
#include "factorydb/factorydb_globals.h"
#include "factorydb/log_queries.h"
#include "factorydb/logdb/run_log.h"
#include "factorydb/logdb/run_log_writers.h"
#include "factorydb/logdb/week_code.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "tests/factorydb/factory_fixture.h"
#include "tests/common/tcp_proxy.h"
#include "shell/texts/lng.h"
#include "shell/helpers/db_locations.h"

#include "platform/state/reset_registry.h"

#include <QDir>
#include <QFileInfo>
#include <string_view>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <memory>
#include <gtest/gtest.h>

using namespace kivtest::factory;
namespace st = kiv::factorydb::store;
namespace lg = kiv::factorydb::logdb;
namespace P = kiv::prompt;

namespace {

WERKSDATEN_STR testRecord()
{
    WERKSDATEN_STR r;
    r.Teilenummer = "4711";
    r.Zeichnungsnummer = "Z-1";
    // The apostrophe is there to show that values are stored as they are and do not break a
    // statement.
    r.Bezeichnung = "Ventil 'A'";
    r.HW_Version = "03";
    r.Fertigungsauftrag = "FA100200";
    r.Seriennummer = 1234;
    r.Geraetetypnummer = 17;
    r.Pruefdatum = "09.03.26";
    r.Modulname = "VM8";
    r.Baudrate = 4;
    r.Port_nr = 5;
    r.Bit_nr = 3;
    r.HW_BL_active = 1;
    r.Bootloader_ID = 0x1FFFFFF0;
    r.Bootloader_ID_ext = 2;
    r.Bootloader_ID_NIBBLE = 1;
    // The count has to agree with the list: with fewer list entries than Trace_Codes the run is
    // refused. The first code goes into the run's own row, the others into HWDaten.
    r.Trace_Codes = 3;
    r.Trace_Code_List = {9001, 9002, 9003};
    r.BL_Version = 7;
    r.Stueck = 20;
    r.TestTime = 42;
    r.Operator = "Anna";
    return r;
}

VERKAUFSARTIKEL_STR progRecord()
{
    VERKAUFSARTIKEL_STR r;
    r.VA_Artikelnummer = "VA-77";
    r.Artikelbezeichnung = "Artikel 77";
    r.Endkundenartikelnummer = "EK-9";
    r.Teilenummer = "4711";
    r.Modul_HW_Version = "03";
    r.Programmcode_Name = "p.s19";
    r.Programmcode_Pfad = "/prog";
    r.Programmcode_DateTime = "01.02.2024 10:11:12";
    r.Programm_Baudrate = 4;
    r.Programm_SW_Version = "V2";
    r.Zeichnungsnummer = "Z-77";
    r.Modulname = "Mod 'x'";
    r.Port_nr = 1;
    r.Bit_nr = 2;
    r.Bootloader_ID = "1FFFFFF0";
    r.Bootloader_ID_ext = 2;
    r.Bootloader_ID_NIBBLE = 1;
    r.Bootloader_CAN_Bus = 1;
    r.Editor = "ANNA";
    r.Modul_Seriennummer = 555;
    r.Modul_Geraetetyp = 17;
    r.Run_Seconds = 12;
    r.KIV_Codes = 2;
    // Slot 0 stays empty and the codes sit in slots 1 to KIV_Codes, so two codes need a list of
    // three. Trace_Code_List of the test record starts at 0 instead.
    r.KIV_Code_List = {KIV_CODE_STR{}, KIV_CODE_STR{"123456-0001", "123456", 1, 0}, KIV_CODE_STR{"123456-0002", "123456", 2, 0}};
    r.Auftrag.ANR = "VA900100";
    r.Auftrag.KOMM = "Kunde";
    r.Auftrag.MENG = 5;
    r.Auftrag.Abfrage_Zeit = "09.03.2026 14:00:00";
    return r;
}

// Gives each test three fresh stores on the back-end under test: the central log, the SQL log
// catalog and the mirror. The globals that select them are set here as well, so a test redirects a
// run by changing a global before it logs.
class RunLog : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        kiv::settings::resetSettings();
        kiv::factorydb::resetFactorydbGlobals();
        // no mirror rows kept from another case
        for (const auto& r : kiv::state::registeredResets())
            if (std::string_view(r.name) == "resetMirrorBacklog")
                r.reset();
        // The backlog is found by the name of its reset; this check stops the test if runs are
        // still waiting, since they would be written along with its own.
        ASSERT_EQ(lg::pendingMirrorRuns(), 0);
        setFactoryEventPort({});
        gErrorHandlersOn = true;
        // Runs are mirrored only once start-up is done, so without this flag the mirror checks
        // would see empty tables.
        gStartupDone = true;
        // The week code and the dates expected below depend on the fixed clock.
        installFixedClockAndStation();
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
        QString err;
        ASSERT_TRUE(central.create(GetParam(), dir, "log", err)) << err.toStdString();
        ASSERT_TRUE(catalog.create(GetParam(), dir, "log", err)) << err.toStdString();
        ASSERT_TRUE(mirror.create(GetParam(), dir, "mirror", err)) << err.toStdString();
        gLogdatenbank_Path = central.setting();
        gSqlServerLog = catalog.setting();
        gSqlServerKiv = mirror.setting();
        gLogdatenbankOldPath = dir.file("old");
        // Tests that log into a per-part file create it in this folder, which has to exist by
        // then.
        QDir().mkpath(gLogdatenbankOldPath);
    }
    void TearDown() override
    {
        // Applies to the prompts of every test: none may show the store's password. The secret is
        // tested for empty first because a search for an empty text would always succeed.
        for (const auto& r : kivtest::promptHistory())
            if (!central.secret().isEmpty())
                EXPECT_FALSE(r.text.contains(central.secret()));
        P::clearScriptedHandler();
        restoreClockAndStation();
        gErrorHandlersOn = false;
        gStartupDone = false;
    }
    static int count(const TestStore& s, const QString& sql) { return s.count(sql); }
    // Reads over a connection of its own, so it shows what has been committed and not what a
    // writer still holds open.
    st::Rows rows(const QString& setting, const QString& sql)
    {
        st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
        st::QueryResult q = c.query(sql);
        EXPECT_TRUE(q.ok) << q.error.toStdString();
        return q.rows;
    }
    // The per-part file is SQLite whatever back-end the test runs on.
    void makeOldFile(const QString& key, bool retestColumn = false)
    {
        QString err;
        ASSERT_TRUE(makeSqliteFile(lg::oldLogFilePath(key), schemaScript("oldlog", Backend::Sqlite) +
                                                              (retestColumn ? ";ALTER TABLE \"WerksdatenLog\" ADD \"Retest\" INTEGER" : ""),
                                   err))
            << err.toStdString();
    }
    // Drops the error text; a test that checks the wording calls DB_ADO_Save_Logdaten directly.
    int16_t logTest(WERKSDATEN_STR& r, const QString& key = "4711")
    {
        QString err;
        return DB_ADO_Save_Logdaten(0, r, key, err);
    }
    int16_t logProg(VERKAUFSARTIKEL_STR& r)
    {
        QString err;
        return DB_ADO_Save_Logdaten_Produktion(0, r, r.VA_Artikelnummer, err);
    }
    kivtest::ScratchDir dir;
    TestStore central, catalog, mirror;
};

// The names are quoted because PostgreSQL folds unquoted ones to lower case and would not find
// these tables.
const char* kBg = "SELECT COUNT(*) FROM \"Baugruppen\"";
const char* kSw = "SELECT COUNT(*) FROM \"SWDaten\"";
const char* kHw = "SELECT COUNT(*) FROM \"HWDaten\"";

TEST_P(RunLog, ATestRunWritesItsRowSoftwareSetCodesAndMirror)
{
    WERKSDATEN_STR r = testRecord();
    // A wrong number on purpose: the run number comes from the store, so the first run must bring
    // it back to 0.
    r.Retest = 9;
    ASSERT_EQ(logTest(r), 0);
    EXPECT_EQ(r.Retest, 0);
    EXPECT_EQ(r.Logdaten_Alt_Existiert, 0);
    const st::Rows bg = rows(central.setting(), "SELECT * FROM \"Baugruppen\"");
    ASSERT_EQ(bg.size(), 1u);
    // Looks values up by column name, as SELECT * leaves the order of the columns to the schema.
    const auto v = [&](const char* c) { return bg.values[0][bg.column(c)]; };
    EXPECT_EQ(v("TNR").toString(), "4711");
    EXPECT_EQ(v("ANR").toString(), "FA100200");
    EXPECT_EQ(v("TestArt").toString(), "Manuell");
    EXPECT_EQ(v("IDNR").toInt(), 1234);
    EXPECT_EQ(v("TraceID").toInt(), 9001);
    EXPECT_EQ(v("Stueck").toInt(), 20);
    EXPECT_EQ(v("KWCode").toString(), lg::productionWeekCode(fixedNow().date()));
    EXPECT_EQ(v("ProgVersion").toString(), "V1.39.1");
    EXPECT_EQ(v("TestSystem").toString(), "KIV_Tevarin");
    EXPECT_EQ(v("Operator").toString(), "Anna");
    EXPECT_EQ(count(central, kSw), 11);
    // The doubled apostrophe is SQL spelling inside this literal; the stored value has a single
    // one.
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"WertName\" = 'Bezeichnung' AND \"Wert\" = 'Ventil ''A'''"), 1);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"WertName\" = 'Port_Nr' AND \"Wert\" = '5'"), 1);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"WertName\" = 'Baudrate' AND \"Wert\" = '" +
                                 lg::baudName(4) + "'"),
              1);
    const st::Rows hw = rows(central.setting(), "SELECT \"Messung\", \"Messwert\", \"Einheit\" FROM \"HWDaten\" ORDER BY \"Messung\"");
    // Three trace codes give two rows here, because 9001 is already in the TraceID of the run's
    // row. TraceID_1 therefore holds the second code and the last row holds 9003.
    ASSERT_EQ(hw.size(), 2u);
    EXPECT_EQ(hw.values[0][0].toString(), "TraceID_1");
    EXPECT_EQ(hw.values[1][1].toString(), "9003");
    EXPECT_EQ(hw.values[1][2].toString(), "TraceCode");

    const st::Rows mbg = rows(mirror.setting(), "SELECT \"ID\", \"MNR\", \"IDNR\" FROM \"tb_TQ_BGDATA\"");
    ASSERT_EQ(mbg.size(), 1u);
    const QString id = mbg.values[0][0].toString();
    // The mirror key is a GUID in upper case without braces: 32 hex digits and 4 hyphens make 36
    // characters. It ties the rows of one run together across the mirror tables.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(id.contains('{'));
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_SWDATA\""), 11);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_HWDATA\" WHERE \"ID\" = '" + id + "'"), 2);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_P(RunLog, RetestsCountUpAndOnlyChangedValuesMakeANewSet)
{
    WERKSDATEN_STR r = testRecord();
    r.Bezeichnung = "Ventil ";  // outer blank: compared trimmed
    ASSERT_EQ(logTest(r), 0);
    ASSERT_EQ(logTest(r), 0);
    EXPECT_EQ(r.Retest, 1);
    // The second run has the same values, so it adds its own row but no further software set.
    EXPECT_EQ(count(central, kSw), 11);
    r.Modulname = "VM9";
    ASSERT_EQ(logTest(r), 0);
    EXPECT_EQ(r.Retest, 2);
    // One changed value writes the whole set again, 11 + 11 = 22 rows, under the next Aenderung
    // number.
    EXPECT_EQ(count(central, kSw), 22);
    EXPECT_EQ(count(central, "SELECT MAX(\"Aenderung\") FROM \"SWDaten\""), 1);
    // The blank is ignored only in the comparison. It is stored as given, once in each of the two
    // sets.
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"Wert\" = 'Ventil '"), 2);
}

TEST_P(RunLog, ARetestUnderAnotherOrderRelabelsTheEarlierRowsButNotTheMirror)
{
    WERKSDATEN_STR r = testRecord();
    ASSERT_EQ(logTest(r), 0);
    const QString first = r.Fertigungsauftrag;
    r.Fertigungsauftrag = "FA999";
    ASSERT_EQ(logTest(r), 0);
    // The retest carries its order number back to the first run's row, so both central rows now
    // show FA999. The mirror rows stay as they were written, one per order.
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"Baugruppen\" WHERE \"ANR\" = 'FA999'"), 2);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\" WHERE \"ANR\" = 'FA999'"), 1);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\" WHERE \"ANR\" = '" + first + "'"), 1);
}

TEST_P(RunLog, BadRunsAndOtherModesWriteNothing)
{
    WERKSDATEN_STR r = testRecord();
    // One code in the list against a count of three.
    r.Trace_Code_List = {9001};
    QString err;
    EXPECT_EQ(DB_ADO_Save_Logdaten(0, r, "4711", err), 3);
    EXPECT_FALSE(err.isEmpty());
    r = testRecord();
    // Mode 2 is refused for test runs and mode 1 for programming runs. Mode 1 of the test function
    // renumbers a module instead of logging a run.
    EXPECT_EQ(DB_ADO_Save_Logdaten(2, r, "4711", err), 3);
    VERKAUFSARTIKEL_STR p = progRecord();
    EXPECT_EQ(DB_ADO_Save_Logdaten_Produktion(1, p, "VA-77", err), 3);
    // Two slots hold just one code because slot 0 does not count, so the record no longer covers
    // its KIV_Codes of 2.
    p.KIV_Code_List.resize(2);
    EXPECT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 3);
    EXPECT_EQ(count(central, kBg), 0);
    EXPECT_EQ(count(central, kSw), 0);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_SWDATA\""), 0);
}

TEST_P(RunLog, RenumberingMovesRunsAndTheMirrorButNotTheCodes)
{
    WERKSDATEN_STR r = testRecord();
    ASSERT_EQ(logTest(r), 0);
    // Renumbering finds the rows by the old serial number and gives them the new one, so both have
    // to be filled in.
    r.Seriennummer_Alt = 1234;
    r.Seriennummer = 4321;
    QString err;
    ASSERT_EQ(DB_ADO_Save_Logdaten(1, r, "4711", err), 0);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"Baugruppen\" WHERE \"IDNR\" = 4321"), 1);
    // The trace code rows keep the old number in the central store, so a search for 4321 finds the
    // run but not its codes.
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"HWDaten\" WHERE \"IDNR\" = 4321"), 0);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"HWDaten\" WHERE \"IDNR\" = 1234"), 2);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\" WHERE \"IDNR\" = 4321"), 1);
}

TEST_P(RunLog, TheSwitchSendsRunsToTheCatalogWithoutMirror)
{
    // The switch changes the target of the run and also turns mirroring off: catalog runs leave no
    // mirror row.
    gLogDbMssql = 1;
    WERKSDATEN_STR r = testRecord();
    ASSERT_EQ(logTest(r), 0);
    EXPECT_EQ(count(catalog, kBg), 1);
    EXPECT_EQ(count(central, kBg), 0);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\""), 0);
}

TEST_P(RunLog, NoCentralStoreNoRunAndNoMirrorDuringStartUp)
{
    gStartupDone = false;
    WERKSDATEN_STR r = testRecord();
    ASSERT_EQ(logTest(r), 0);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\""), 0);
    gLogDbMssql = 1;
    // The central store is made unreachable in the way each back-end allows, by an empty setting
    // or a file that is not there. The run is refused even though the switch points to a catalog
    // that works.
    gLogdatenbank_Path = GetParam() == Backend::OdbcPostgres ? QString() : dir.file("missing.db");
    EXPECT_EQ(logTest(r), 3);
    EXPECT_EQ(count(catalog, kBg), 0);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

// A mirror that does not take the rows (a table gone: the whole mirror transaction rolls
// back) leaves the run logged: no box, the reason for the caller, the rows kept.
TEST_P(RunLog, AMirrorFailureLeavesTheRunLoggedAndKeepsItsRows)
{
    QStringList events;
    // The port's first function answers yes and the second collects the titles, so the test sees
    // the event rows without an event log behind it.
    setFactoryEventPort({[] { return true; }, [&](int16_t, const QString& title) {
                             events << title;
                             return int16_t(0);
                         }});
    QString err;
    ASSERT_TRUE(mirror.run("DROP TABLE \"tb_TQ_SWDATA\"", err)) << err.toStdString();
    WERKSDATEN_STR r = testRecord();
    err.clear();
    // A failing mirror must not change the result: the central store has the run, and reporting an
    // error would make the caller treat a logged run as lost.
    EXPECT_EQ(DB_ADO_Save_Logdaten(0, r, "4711", err), 0) << err.toStdString();
    EXPECT_EQ(count(central, kBg), 1);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\""), 0);
    EXPECT_FALSE(lg::lastMirrorFailure().isEmpty());
    EXPECT_EQ(lg::pendingMirrorRuns(), 1);
    VERKAUFSARTIKEL_STR p = progRecord();
    EXPECT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 0) << err.toStdString();
    // Test runs and programming runs wait in the same backlog.
    EXPECT_EQ(lg::pendingMirrorRuns(), 2);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    // per run a row of what failed and a row of how many runs wait where
    const QString file = kiv::helpers::shownPath(lg::keptMirrorFile());
    // Two runs with two rows each; the checks on the even and odd entries below rely on that
    // pairing.
    ASSERT_EQ(events.size(), 4);
    EXPECT_TRUE(events[0].startsWith("Spiegel-Datenbank nicht geschrieben: MNR 4711 ANR FA100200 IDNR 1234 (Manuell)"))
        << events[0].toStdString();
    EXPECT_EQ(events[1], "Läufe, die auf die Spiegel-Datenbank warten: 1. Ihre Zeilen stehen in " + file +
                             " und werden nachgetragen, sobald der Server antwortet, auch nach einem Neustart.");
    EXPECT_TRUE(events[2].contains("MNR VA-77 ANR VA900100 IDNR 555 (Programmieren)")) << events[2].toStdString();
    EXPECT_TRUE(events[3].startsWith("Läufe, die auf die Spiegel-Datenbank warten: 2.")) << events[3].toStdString();
    for (const QString& e : events)
        EXPECT_LE(e.size(), lg::kEventTitleMax) << e.toStdString();
    EXPECT_TRUE(QFile::exists(lg::keptMirrorFile()));
    // the log holds the run: the order's count is 1
    VERKAUFSARTIKEL_STR q = progRecord();
    // A fresh record is read back, so its count can come only from the store and not from the run
    // just saved.
    ASSERT_EQ(DB_ADO_Read_Logdaten_Produktion(0, q, "VA-77", err).toInt(), 0) << err.toStdString();
    EXPECT_EQ(q.Programmed_Count, 1);
}

// A mirror server that does not answer: the runs are logged; once it answers again, the
// next run writes the kept rows first, in their order, and names them in the event log.
TEST_P(RunLog, RowsKeptForAMirrorThatWasDownAreWrittenWhenItAnswers)
{
    QStringList events;
    setFactoryEventPort({[] { return true; }, [&](int16_t, const QString& title) {
                             events << title;
                             return int16_t(0);
                         }});
    // The working setting is kept so that the mirror can come back later in the test.
    const QString up = gSqlServerKiv;
    // A server setting where no mirror answers, unlike the dropped table of the previous test,
    // where the connection itself works.
    gSqlServerKiv = "odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=kiv;Uid=kiv;Pwd=geheim;";
    VERKAUFSARTIKEL_STR p = progRecord();
    QString err;
    ASSERT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 0) << err.toStdString();
    WERKSDATEN_STR t = testRecord();
    ASSERT_EQ(DB_ADO_Save_Logdaten(0, t, "4711", err), 0) << err.toStdString();
    EXPECT_EQ(lg::pendingMirrorRuns(), 2);
    EXPECT_FALSE(lg::lastMirrorFailure().isEmpty());
    // The failure text and the event rows may quote the connection string, so both are searched
    // for the password.
    EXPECT_FALSE(lg::lastMirrorFailure().contains("geheim"));
    for (const QString& e : events)
        EXPECT_FALSE(e.contains("geheim")) << e.toStdString();
    EXPECT_EQ(count(central, kBg), 2);

    gSqlServerKiv = up;
    events.clear();
    // A new serial number makes the third run's row distinguishable from the two kept ones.
    p.Modul_Seriennummer = 556;
    ASSERT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 0) << err.toStdString();
    // Saving the third run is enough to empty the backlog, and the recorded failure is cleared
    // with it.
    EXPECT_EQ(lg::pendingMirrorRuns(), 0);
    EXPECT_TRUE(lg::lastMirrorFailure().isEmpty());
    const st::Rows m = rows(mirror.setting(), "SELECT \"MNR\", \"IDNR\" FROM \"tb_TQ_BGDATA\" ORDER BY \"PRUEFDATUM\", \"IDNR\"");
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\" WHERE \"MNR\" = 'VA-77' AND \"IDNR\" = 555"), 1);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\" WHERE \"MNR\" = '4711' AND \"IDNR\" = 1234"), 1);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\" WHERE \"MNR\" = 'VA-77' AND \"IDNR\" = 556"), 1);
    // Two rows from each run: the codes of the first programming run, the further trace codes of
    // the test run and the codes of the last run.
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_HWDATA\""), 2 + 2 + 2);
    // Only the two kept runs are announced, the older one first. The third run is mirrored
    // directly and gets no event row.
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(events[0].startsWith("Spiegel-Datenbank nachgetragen: MNR VA-77 ANR VA900100 IDNR 555")) << events[0].toStdString();
    EXPECT_TRUE(events[1].startsWith("Spiegel-Datenbank nachgetragen: MNR 4711")) << events[1].toStdString();
}

// The event rows and the failure text of a mirror that does not answer name its setting with
// the password as ***, whatever its quoting.
TEST_P(RunLog, AMirrorFailureNamesTheMirrorWithoutItsPassword)
{
    QStringList events;
    setFactoryEventPort({[] { return true; }, [&](int16_t, const QString& title) {
                             events << title;
                             return int16_t(0);
                         }});
    // The values cover a semicolon inside quotes, a doubled closing brace with a semicolon inside
    // braces, a quote in an unquoted value and a doubled quote. Cutting at the first semicolon or
    // quote would leave the rest of the password readable.
    const char* passwords[] = {"'Ge;heim1'", "\"Ge;heim1\"", "{Ge}}heim1;x}", "Ge'heim1", "'Ge''heim1'"};
    for (const char* pw : passwords) {
        SCOPED_TRACE(pw);
        events.clear();
        // The key after the password shows that the masking stops at the right place and keeps
        // what follows.
        gSqlServerKiv = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=kiv;Uid=kiv;Pwd=") +
                        QString::fromLatin1(pw) + QStringLiteral(";Database=kiv");
        VERKAUFSARTIKEL_STR p = progRecord();
        QString err;
        ASSERT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 0) << err.toStdString();
        ASSERT_FALSE(events.isEmpty());
        EXPECT_TRUE(events[0].contains(";Uid=kiv;Pwd=***;Database=kiv")) << events[0].toStdString();
        // The fragment searched for stands behind the special character in each value, so it would
        // show up if the masking ended too early.
        for (const QString& e : events)
            EXPECT_FALSE(e.contains("heim1")) << e.toStdString();
        EXPECT_FALSE(lg::lastMirrorFailure().contains("heim1")) << lg::lastMirrorFailure().toStdString();
    }
}

// The rows kept for a mirror that refused them are in the station's file: a program started
// afterwards (its memory fresh) finds them and writes them before anything else, and then
// the file is gone. A mirror error longer than an event row shortens its own text, never
// the sentence after it.
TEST_P(RunLog, RowsKeptForTheMirrorOutliveTheProgramInTheStationsFile)
{
    QStringList events;
    setFactoryEventPort({[] { return true; }, [&](int16_t, const QString& title) {
                             events << title;
                             return int16_t(0);
                         }});
    const QString up = gSqlServerKiv;
    // The long extra key makes the error text exceed the length of an event row, which forces the
    // shortening checked below.
    gSqlServerKiv = "odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=kiv;Uid=kiv;Pwd=geheim;"
                    "Application=" + QString(200, QLatin1Char('x')) + ";";
    VERKAUFSARTIKEL_STR p = progRecord();
    QString err;
    ASSERT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 0) << err.toStdString();
    ASSERT_EQ(lg::pendingMirrorRuns(), 1);
    ASSERT_EQ(events.size(), 2);
    EXPECT_LE(events[0].size(), lg::kEventTitleMax);
    EXPECT_TRUE(events[0].startsWith("Spiegel-Datenbank nicht geschrieben: MNR VA-77 ANR VA900100 IDNR 555")) << events[0].toStdString();
    // The cut falls into the error text, so the start still names the run and the dots show that
    // something was left out.
    EXPECT_TRUE(events[0].endsWith("...")) << events[0].toStdString();
    // The second row must keep its full sentence, as it tells the operator that the rows survive a
    // restart.
    EXPECT_TRUE(events[1].endsWith("auch nach einem Neustart.")) << events[1].toStdString();
    EXPECT_TRUE(QFile::exists(lg::keptMirrorFile()));

    // the program ends; the next one starts with the mirror answering
    for (const auto& r : kiv::state::registeredResets())
        if (std::string_view(r.name) == "resetMirrorBacklog")
            r.reset();
    gSqlServerKiv = up;
    events.clear();
    // With the memory reset, the number can come only from the file, so asking for the count is
    // enough to load it.
    EXPECT_EQ(lg::pendingMirrorRuns(), 1);
    EXPECT_TRUE(lg::keptMirrorRunsText().startsWith("Läufe, die auf die Spiegel-Datenbank warten: 1."));
    EXPECT_EQ(lg::writeKeptMirrorRows(), 0);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\" WHERE \"MNR\" = 'VA-77' AND \"IDNR\" = 555"), 1);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_HWDATA\""), 2);
    // A programming run has a software set of 17 rows, against 11 for a test run. The kept copy
    // has to bring back the complete set and not just the run's row.
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_SWDATA\""), 17);
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].startsWith("Spiegel-Datenbank nachgetragen: MNR VA-77 ANR VA900100 IDNR 555")) << events[0].toStdString();
    // The file must go once its rows are written; if it stayed, the next start would write them a
    // second time.
    EXPECT_FALSE(QFile::exists(lg::keptMirrorFile()));
    EXPECT_TRUE(lg::keptMirrorRunsText().isEmpty());
    // once written, a new start writes nothing twice
    for (const auto& r : kiv::state::registeredResets())
        if (std::string_view(r.name) == "resetMirrorBacklog")
            r.reset();
    EXPECT_EQ(lg::writeKeptMirrorRows(), 0);
    // Still one row after another fresh start, which shows that the written run is not repeated.
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\""), 1);
}

// A file of kept rows that cannot be read is set aside under a name of its own, not
// overwritten by the next kept rows.
TEST_P(RunLog, AnUnreadableFileOfKeptRowsIsSetAsideNotLost)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "the file is the same on every back-end";
    const QString path = lg::keptMirrorFile();
    // The folder may not exist yet, and opening a file for writing does not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The inner block closes the file at its end, so the text is on disk before the log layer
        // reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not the kept rows");
    }
    for (const auto& r : kiv::state::registeredResets())
        if (std::string_view(r.name) == "resetMirrorBacklog")
            r.reset();
    // Asking for the count triggers the reading. The content is not usable, so no run is waiting
    // and the file is moved away.
    EXPECT_EQ(lg::pendingMirrorRuns(), 0);
    EXPECT_FALSE(QFile::exists(path));
    // The pattern leaves the end of the name open and expects just one match.
    const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                  .entryList({QFileInfo(path).fileName() + ".unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile f(QFileInfo(path).absoluteDir().filePath(aside[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte for byte the old content, so it can still be examined or restored by hand.
    EXPECT_EQ(f.readAll(), QByteArray("not the kept rows"));
}

// Two stations on one order of 1 module: the second station's run is refused in the
// transaction that would write it, with the store's count, and nothing is written (its
// other program's software set neither).
TEST_P(RunLog, TheRunOfAnOrderAnotherStationCompletedIsRefused)
{
    // A quantity of 1 makes the order complete after a single module.
    VERKAUFSARTIKEL_STR a = progRecord();
    a.Auftrag.MENG = 1;
    VERKAUFSARTIKEL_STR b = a;   // the other station loaded the order when it was empty
    b.Modul_Seriennummer = 556;
    // Another software version would need a software set of its own, so a set written ahead of the
    // refusal would show up in the counts below.
    b.Programm_SW_Version = "V3";
    QString err;
    ASSERT_EQ(DB_ADO_Save_Logdaten_Produktion(0, a, "VA-77", err), 0) << err.toStdString();
    ASSERT_EQ(count(central, kSw), 17);
    err.clear();
    // A code of its own rather than the general 3, so the caller can tell a completed order from a
    // store failure.
    EXPECT_EQ(DB_ADO_Save_Logdaten_Produktion(0, b, "VA-77", err), kLogOrderComplete);
    EXPECT_EQ(err, "Auftrag VA900100 ist bereits vollständig (1 / 1): eine andere Station hat sein letztes Modul "
                   "programmiert.");
    // The count comes back from the store; the record was copied before the other station logged
    // its module.
    EXPECT_EQ(b.Programmed_Count, 1);
    EXPECT_EQ(count(central, kBg), 1);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"Baugruppen\" WHERE \"IDNR\" = 556"), 0);
    EXPECT_EQ(count(central, kSw), 17);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"Wert\" = 'V3'"), 0);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\""), 1);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_SWDATA\""), 17);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    // a module of the order programmed again is logged, and so is a module of another order
    ASSERT_EQ(DB_ADO_Save_Logdaten_Produktion(0, a, "VA-77", err), 0) << err.toStdString();
    // The order is full, but this module already belongs to it and takes no further place, so the
    // repeat is accepted and finds one earlier run.
    EXPECT_EQ(a.Prog_Count_Before, 1);
    b.Auftrag.ANR = "VA900101";
    ASSERT_EQ(DB_ADO_Save_Logdaten_Produktion(0, b, "VA-77", err), 0) << err.toStdString();
    // The first module twice and the second module once, under its new order.
    EXPECT_EQ(count(central, kBg), 3);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"Wert\" = 'V3' AND \"ANR\" = 'VA900101'"), 1);
}

// Two program instances press start together on orders of 1 module each: every order gets
// exactly one module, and for each the other station is told that the order is complete.
TEST_P(RunLog, TwoStationsOnOrdersOfOneModuleProgramOneModuleEach)
{
    const int orders = 15;
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < 2; ++i) {
        // A QProcess can be neither copied nor moved, so the vector holds pointers.
        auto p = std::make_unique<QProcess>();
        p->setProgram(kivtest::binDir() + "/kiv-logrun-standin");
        p->setArguments({"prog", central.setting(), "VA77", QString::number(orders), QString::number(1000 * (i + 1))});
        stations.push_back(std::move(p));
    }
    // Both are prepared first and started in a loop of their own so that their runs overlap as
    // much as possible.
    for (auto& p : stations)
        p->start();
    std::vector<QStringList> said;
    for (auto& p : stations) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        said.push_back(QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts));
    }
    // Checked before the loop because it reads both outputs up to the last order.
    ASSERT_EQ(said[0].size(), orders);
    ASSERT_EQ(said[1].size(), orders);
    for (int k = 0; k < orders; ++k) {
        SCOPED_TRACE(k);
        const QString anr = QStringLiteral("VA77%1").arg(k);
        EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"Baugruppen\" WHERE \"ANR\" = '" + anr + "'"), 1);
        // A line with just 0 means the module was logged. A refusal starts with its code, followed
        // by the message for the operator.
        const bool first = said[0][k] == "0", second = said[1][k] == "0";
        // Exactly one of the two must have succeeded. Which one differs from order to order and
        // from run to run, so the test never names a fixed winner.
        EXPECT_NE(first, second) << said[0][k].toStdString() << " " << said[1][k].toStdString();
        EXPECT_TRUE(said[first ? 1 : 0][k].startsWith("4 Auftrag " + anr + " ist bereits vollständig (1 / 1)"))
            << said[first ? 1 : 0][k].toStdString();
        // each station flashes a program of its own: the order holds the software set of
        // the station that logged its module, none of the refused one
        const QString winner = first ? "p1000.s19" : "p2000.s19";
        // The first count shows that the order has one software set, the second that it is the
        // winner's. Either one alone would miss a set left behind by the refused station.
        EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"ANR\" = '" + anr +
                                     "' AND \"WertName\" = 'Programmcode_Name'"),
                  1);
        EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"ANR\" = '" + anr +
                                     "' AND \"WertName\" = 'Programmcode_Name' AND \"Wert\" = '" + winner + "'"),
                  1);
    }
}

// The central store gone: nothing written, no box, and the caller learns which store.
TEST_P(RunLog, AMissingCentralStoreIsNamedToTheCaller)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "a store reached through ODBC has no file to look for";
    // The target is the bare file path, while the error messages quote the setting as it was
    // entered.
    const QString file = st::StoreSpec::fromSetting(central.setting()).target;
    const QString shown = central.setting();
    ASSERT_TRUE(QFile::rename(file, file + ".away"));
    VERKAUFSARTIKEL_STR p = progRecord();
    QString err;
    EXPECT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 3);
    EXPECT_TRUE(err.startsWith("Logdatenbank nicht gefunden: '" + shown + "'")) << err.toStdString();
    // Both read modes have to name the missing store and say that it could not be read.
    for (int16_t mode : {0, 13}) {
        err.clear();
        EXPECT_EQ(DB_ADO_Read_Logdaten_Produktion(mode, p, "VA-77", err).toInt(), 3);
        EXPECT_TRUE(err.startsWith("Logdatenbank nicht gefunden: '" + shown + "'")) << err.toStdString();
        EXPECT_TRUE(err.contains("nicht gelesen werden")) << err.toStdString();
    }
    WERKSDATEN_STR w = testRecord();
    int32_t value = 0;
    err.clear();
    EXPECT_EQ(DB_ADO_Read_Logdaten(1, w, "4711", value, err).toInt(), 3);
    EXPECT_TRUE(err.startsWith("Logdatenbank nicht gefunden: '" + shown + "'")) << err.toStdString();
    // The caller has the full text, so no prompt may appear as well.
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_P(RunLog, APartKeptInItsOldFileIsLoggedThere)
{
    // The old file exists and the part has no central row yet, which is the combination that sends
    // the run to the old file.
    makeOldFile("4711");
    WERKSDATEN_STR r = testRecord();
    r.Retest = 6;
    // The blanks around the part number must not keep its file from being found.
    ASSERT_EQ(logTest(r, " 4711 "), 0);
    EXPECT_EQ(r.Logdaten_Alt_Existiert, 1);
    EXPECT_EQ(r.Logdaten_Alt_Benutzt, 1);
    // In the old file the run number is left as the caller gave it, while the central store would
    // have replaced it with 0.
    EXPECT_EQ(r.Retest, 6);
    const QString old = "sqlite:" + lg::oldLogFilePath("4711");
    st::Rows w = rows(old, "SELECT \"Port_nr\", \"Bit_nr\", \"Fertigungsauftrag\" FROM \"WerksdatenLog\"");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w.values[0][0].toInt(), 5);
    EXPECT_EQ(w.values[0][2].toString(), "FA100200");
    // With HW_BL_active off the port is written as 0 although the record still holds 5.
    r.HW_BL_active = 0;
    r.Fertigungsauftrag = "FA2";
    ASSERT_EQ(logTest(r), 0);
    w = rows(old, "SELECT \"Port_nr\", \"Bit_nr\", \"Fertigungsauftrag\" FROM \"WerksdatenLog\"");
    // The second run updates the module's single row instead of adding one, and the row keeps the
    // order it was first logged under.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w.values[0][0].toInt(), 0);
    EXPECT_EQ(w.values[0][2].toString(), "FA100200");
    EXPECT_EQ(count(central, kBg), 0);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\""), 0);

    // once the part has a central row it stays central
    WERKSDATEN_STR other = testRecord();
    // Logged before its old file exists, so the part already has a central row when the file
    // appears.
    ASSERT_EQ(logTest(other, "4712"), 0);
    makeOldFile("4712");
    ASSERT_EQ(logTest(other, "4712"), 0);
    EXPECT_EQ(other.Logdaten_Alt_Benutzt, 0);
    EXPECT_EQ(count(central, kBg), 2);
}

TEST_P(RunLog, AProgrammingRunCountsPerOrderAndLogsItsStickers)
{
    VERKAUFSARTIKEL_STR p = progRecord();
    ASSERT_EQ(logProg(p), 0);
    EXPECT_EQ(p.Prog_Count_Before, 0);
    EXPECT_EQ(count(central, kSw), 17);
    // The record leaves the plate text empty, and an empty one is logged as n/a.
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"WertName\" = 'Klischee' AND \"Wert\" = 'n/a'"), 1);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"SWDaten\" WHERE \"WertName\" = 'Modulname' AND \"Wert\" = 'Mod ''x'''"), 1);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"HWDaten\" WHERE \"Messung\" = 'KIV_TNR_ID_2' AND \"Messwert\" = '123456-0002'"), 1);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"Baugruppen\" WHERE \"TraceID\" = -98 AND \"TestArt\" = 'Programmieren'"), 1);
    ASSERT_EQ(logProg(p), 0);
    EXPECT_EQ(p.Prog_Count_Before, 1);
    // The repeat adds a run but no software set, since the values are unchanged.
    EXPECT_EQ(count(central, kSw), 17);
    p.Auftrag.ANR = "VA900200";
    ASSERT_EQ(logProg(p), 0);
    // Earlier runs are counted within the order: the module has two by now, but none under this
    // order.
    EXPECT_EQ(p.Prog_Count_Before, 0);
    // Three runs with two sticker codes each make six rows; the codes are written for every run,
    // also where the software set is not repeated.
    EXPECT_EQ(count(central, kHw), 6);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_HWDATA\""), 6);
}

TEST_P(RunLog, AModuleWithoutTesterRowButWithAnOldFileIsProgrammedThere)
{
    // The file goes by the sales article number, which is the key of a programming run, and no
    // test run of this module is in the central store.
    makeOldFile("VA-77");
    VERKAUFSARTIKEL_STR p = progRecord();
    ASSERT_EQ(logProg(p), 0);
    EXPECT_EQ(p.Old_Log_DB, 1);
    EXPECT_EQ(p.Prog_Count_Before, 0);
    const QString old = "sqlite:" + lg::oldLogFilePath("VA-77");
    st::Rows w = rows(old, "SELECT \"Fertigungsauftrag\", \"Stueck\", \"VA_Bearbeitet\", \"Bootloader_ID\", \"VA_Modulname\" FROM \"WerksdatenLog\"");
    ASSERT_EQ(w.size(), 1u);
    // The old file does not get the order VA900100 here but TM and the date as year, month and
    // day: 09.03.2026 becomes TM260309.
    EXPECT_EQ(w.values[0][0].toString(), "TM260309");
    EXPECT_EQ(w.values[0][1].toInt(), 1);
    EXPECT_EQ(w.values[0][2].toInt(), 1);
    // The record holds the identifier as hexadecimal text; the old file stores it as a number.
    EXPECT_EQ(w.values[0][3].toLongLong(), 0x1FFFFFF0);
    EXPECT_EQ(w.values[0][4].toString(), "Mod 'x'");
    ASSERT_EQ(logProg(p), 0);
    EXPECT_EQ(p.Prog_Count_Before, 1);
    // The row left by the first run now counts as the module's entry, so the second run reports it
    // as logged.
    EXPECT_EQ(p.Tester_Logged, 1);
    EXPECT_EQ(count(central, kBg), 0);

    VERKAUFSARTIKEL_STR bad = progRecord();
    bad.Modul_Seriennummer = 556;
    // Not a hexadecimal number, so the run is refused and the old file keeps its single row.
    bad.Bootloader_ID = "XYZ";
    QString err;
    EXPECT_EQ(DB_ADO_Save_Logdaten_Produktion(0, bad, "VA-77", err), 3);
    EXPECT_EQ(rows(old, "SELECT * FROM \"WerksdatenLog\"").size(), 1u);
}

TEST_P(RunLog, AModuleWithATesterRowIsLoggedCentrally)
{
    makeOldFile("VA-77");
    WERKSDATEN_STR t = testRecord();
    // The serial number has to match the one in progRecord, as this links the tester row to the
    // module programmed next.
    t.Seriennummer = 555;
    ASSERT_EQ(logTest(t, "4711"), 0);
    VERKAUFSARTIKEL_STR p = progRecord();
    ASSERT_EQ(logProg(p), 0);
    EXPECT_EQ(p.Tester_Logged, 1);
    // The old file is seen but not used: the tester row in the central store decides where the run
    // goes.
    EXPECT_EQ(p.Old_Log_Exists, 1);
    EXPECT_EQ(p.Old_Log_DB, 0);
    EXPECT_EQ(count(central, "SELECT COUNT(*) FROM \"Baugruppen\" WHERE \"TNR\" = 'VA-77'"), 1);
}

TEST_P(RunLog, AFailureLateInTheRunLeavesTheStoreUnchanged)
{
    QString err;
    // The table of the codes is removed while those of the run and its software set remain, so a
    // write without a transaction would leave rows behind in them.
    ASSERT_TRUE(central.run("DROP TABLE \"HWDaten\"", err)) << err.toStdString();
    WERKSDATEN_STR r = testRecord();
    EXPECT_EQ(DB_ADO_Save_Logdaten(0, r, "4711", err), 3);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(count(central, kBg), 0);
    EXPECT_EQ(count(central, kSw), 0);
    EXPECT_EQ(count(mirror, "SELECT COUNT(*) FROM \"tb_TQ_BGDATA\""), 0);
    // Unlike a failing mirror, a failing central store brings up one prompt in addition to the
    // result 3.
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith("ERROR: \""));
}

TEST_P(RunLog, TwoStationsLoggingOneModuleNumberTheirRunsApart)
{
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(kivtest::binDir() + "/kiv-logrun-standin");
        p->setArguments({central.setting(), "4711", "77", "20"});
        p->start();
        stations.push_back(std::move(p));
    }
    for (auto& p : stations) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const st::Rows r = rows(central.setting(), "SELECT \"Retest\" FROM \"Baugruppen\" WHERE \"IDNR\" = 77 ORDER BY \"Retest\"");
    ASSERT_EQ(r.size(), 40u);
    // Two stations with 20 runs each must give the numbers 0 to 39 without a gap or a double. That
    // holds only if reading the last number and adding the row cannot be interleaved with the
    // other station.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(r.values[size_t(i)][0].toInt(), i);
}

TEST_P(RunLog, AHeldCentralStoreRefusesTheRun)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "the embedded store shows the writer's lock";
    st::ScopedConnection writer(st::StoreSpec::fromSetting(central.setting()));
    // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would wait for the first
    // write and leave the store free.
    ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE").ok);
    WERKSDATEN_STR r = testRecord();
    EXPECT_EQ(logTest(r), 3);
    // The lock is released before the tables are counted, and the writer itself has changed
    // nothing.
    writer.exec("ROLLBACK");
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "DB_ADO_Save_Logdaten");
    EXPECT_EQ(count(central, kBg), 0);
    EXPECT_EQ(count(central, kSw), 0);
}

// A log server that stops or freezes during an item: the store's calls end with an error
// that says so within their bounds (5 s to connect, kServerAnswerSeconds for an answer),
// nothing is half written, and once it answers again the next run is logged.
TEST_P(RunLog, ALogServerThatStopsOrFreezesEndsTheCallWithAnError)
{
    if (GetParam() != Backend::OdbcPostgres)
        GTEST_SKIP() << "a file store has no server";
    const auto pg = pgServer();
    ASSERT_TRUE(pg);
    // The relay stands between the log layer and the server, so the connection can be frozen or
    // stopped while the server goes on serving the other connections of the test.
    kivtest::TcpProxy relay(uint16_t(pg->port.toUInt()));
    ASSERT_NE(relay.port(), 0);
    QString setting = central.setting();
    setting.replace("Port=" + pg->port + ";", "Port=" + QString::number(relay.port()) + ";");
    // If the port were not found in the setting, the test would talk to the server directly and
    // the relay would have no effect.
    ASSERT_NE(setting, central.setting());
    gLogdatenbank_Path = setting;
    // Keeps the mirror out of the way so that the times below belong to the log store alone.
    gStartupDone = false;
    VERKAUFSARTIKEL_STR p = progRecord();
    QString err;
    // One successful read shows that the route through the relay works before it is disturbed.
    ASSERT_EQ(DB_ADO_Read_Logdaten_Produktion(0, p, "VA-77", err).toInt(), 0) << err.toStdString();

    // frozen in the middle of a statement: the answer bound cuts the connection
    {
        st::ScopedConnection c(st::StoreSpec::fromSetting(setting));
        ASSERT_TRUE(c.isOpen()) << c.error().toStdString();
        EXPECT_FALSE(c.serverSockets().empty());
        relay.setMode(kivtest::TcpProxy::Mode::Freeze);
        QElapsedTimer t;
        t.start();
        const st::QueryResult q = c.query("SELECT COUNT(*) FROM \"Baugruppen\"");
        const qint64 took = t.elapsed();
        EXPECT_FALSE(q.ok);
        EXPECT_TRUE(q.error.startsWith(LNG_Get_Text(4309).arg(st::kServerAnswerSeconds))) << q.error.toStdString();
        // The lower bound shows that the answer limit ended the call and not some earlier error;
        // half a second is allowed for timer differences. The upper bound leaves ten seconds for
        // closing the connection.
        EXPECT_GE(took, st::kServerAnswerSeconds * 1000 - 500);
        EXPECT_LT(took, st::kServerAnswerSeconds * 1000 + 10000);
    }
    // frozen before the write: the connection is refused after the login bound, with a box
    kivtest::clearPromptHistory();
    QElapsedTimer t;
    t.start();
    err.clear();
    EXPECT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 3);
    // Well above the 5 seconds allowed for connecting, so a slow machine passes but a call that
    // waits without a bound does not.
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_FALSE(err.isEmpty());
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "DB_ADO_Save_Logdaten_Produktion");
    // stopped: refused at once
    relay.setMode(kivtest::TcpProxy::Mode::Stop);
    // Gives the relay a moment to drop its connections before the next attempt.
    QThread::msleep(200);
    t.restart();
    err.clear();
    EXPECT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 3);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(err.contains(pg->password));
    // Counted through the direct setting, which does not pass the relay and still reaches the
    // server.
    EXPECT_EQ(count(central, kBg), 0) << "nothing half written";
    // the server answers again
    gLogdatenbank_Path = central.setting();
    // The same record is logged once the store can be reached, so the failed attempts have left
    // nothing behind that would block it.
    ASSERT_EQ(DB_ADO_Save_Logdaten_Produktion(0, p, "VA-77", err), 0) << err.toStdString();
    EXPECT_EQ(count(central, kBg), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RunLog,
                         ::testing::Values(Backend::Sqlite, Backend::OdbcSqlite, Backend::OdbcPostgres), paramName);

TEST(SoftwareValues, SetReplacesByNameAndTheChangeTestComparesTrimmed)
{
    SwDatenList list;
    int16_t n = 0;
    lg::setSwValue(list, n, "A", "1");
    lg::setSwValue(list, n, "B", " 2 ");
    // Setting a known name changes its entry in place, so the count stays at 2 and A keeps the
    // first position.
    lg::setSwValue(list, n, "A", "3");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(list[0].Wert, "3");
    // The list grows in blocks ahead of its use, so its size says nothing about the number of
    // values; n does.
    EXPECT_EQ(list.size(), 51u);
    EXPECT_TRUE(lg::swSetChanged(list, n, {}));
    EXPECT_FALSE(lg::swSetChanged(list, n, {{"A", "3"}, {"B", "2"}}));
    // B is missing from the stored set, and the comparison marks that entry with Gefunden 0.
    EXPECT_TRUE(lg::swSetChanged(list, n, {{"A", "3"}}));
    EXPECT_EQ(list[1].Gefunden, 0);
    // The comparison also runs the other way: a stored name that the new list lacks counts as a
    // change, even with an empty value.
    EXPECT_TRUE(lg::swSetChanged(list, n, {{"A", "3"}, {"B", "2"}, {"C", ""}}));
    EXPECT_TRUE(lg::swSetChanged(list, n, {{"A", "4"}, {"B", "2"}}));
    for (int i = 0; i < 60; ++i)
        lg::setSwValue(list, n, QString::number(i), "x");
    // The names 0 to 59 are new, so 2 + 60 = 62, which goes past the first block and makes the
    // list grow.
    EXPECT_EQ(n, 62);
    EXPECT_GE(list.size(), 63u);
}

TEST(SoftwareValues, ABaudNumberOutsideTheTableReadsAs125kWithoutABox)
{
    kivtest::clearPromptHistory();
    P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    // The number is outside the table, and the fallback must not raise a prompt because it is used
    // while a run is being logged.
    EXPECT_EQ(lg::baudName(77), "125k");
    EXPECT_TRUE(kivtest::promptHistory().empty());
    P::clearScriptedHandler();
}

TEST(WeekCode, CountsCalendarWeeksFromTheFirstOf2009)
{
    EXPECT_EQ(lg::productionWeekCode(QDate(2009, 1, 1)), "MO");
    EXPECT_EQ(lg::productionWeekCode(QDate(2009, 1, 3)), "MO");
    // 1 January 2009 was a Thursday. The code changes on Sunday the 4th, so weeks begin on Sunday
    // and the first one has only three days.
    EXPECT_EQ(lg::productionWeekCode(QDate(2009, 1, 4)), "MP");
    // Eleven weeks after 4 January the second letter has passed Z: P is 15 counted from A = 0, and
    // 15 + 11 = 26 wraps to A while the first letter moves from M to N.
    EXPECT_EQ(lg::productionWeekCode(QDate(2009, 3, 22)), "NA"); // w = 26
}

} // namespace
