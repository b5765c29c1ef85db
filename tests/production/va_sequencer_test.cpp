// Sales-order items through the sequencer on a simulated bus: the module checks and their
// refusals, the identity write and rescan, the download and its time-outs, the restart
// prompts, the verification and the programming log.
#include "flasher/download/download_globals.h"
#include "production/canopen_heartbeat.h"
#include "tests/production/va_run_fixture.h"
#include "tests/common/recorders.h"
#include "tests/common/all_state.h"
#include "tests/factorydb/store_kit.h"
#include "factorydb/logdb/run_log.h"
#include "shell/texts/lng.h"
#include "factorydb/store/scoped_connection.h"
#include "factorydb/store/answer_watch.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <memory>
#include <QRegularExpression>

namespace {

using kivtest::production::VaRunTest;
using kiv::sim::Family;

// Checks the pure conversions, so neither a bus nor a station is needed. The expected words are
// written out in hex, so a change of the stored layout shows up here first.
TEST(VaWords, PinBaudAndTypeAndSerial)
{
    // The low byte holds the port in its upper and the bit in its lower four bits, and the high
    // byte is the complement of the low one: port 2 and bit 3 give 0x23, 0xFF - 0x23 = 0xDC,
    // together 0xDC23. In the third check 18 AND 15 = 2 and 19 AND 15 = 3, hence the same word.
    EXPECT_EQ(kiv::production::pinWord(2, 3), 0xDC23);
    EXPECT_EQ(kiv::production::pinWord(0, 0), 0xFF00);
    EXPECT_EQ(kiv::production::pinWord(18, 19), 0xDC23) << "port and bit AND 15";
    // Same scheme as the pin word, with the complement in the high byte: 5 gives 0xFA above 0x05,
    // and 99 = 0x63 gives 0x9C above 0x63.
    EXPECT_EQ(kiv::production::baudWord(5), 0xFA05);
    EXPECT_EQ(kiv::production::baudWord(99), 0x9C63);
    struct Case {
        uint32_t word;
        int32_t type;
        int32_t serial;
    };
    // The type is the top byte and the serial the lower 24 bits: 0x03001267 splits into 3 and
    // 0x1267 = 4711. The words with the top bit set guard against sign extension, since 0x83 has
    // to come out as 131 and not as a negative number; 0xFFFFFF is the largest serial that fits.
    for (const Case& c : {Case{0x83FFFFFF, 131, 16777215}, Case{0x03001267, 3, 4711}, Case{0x7F800000, 127, 8388608},
                          Case{0xFF000000, 255, 0}}) {
        EXPECT_EQ(kiv::production::deviceTypeOf(c.word), c.type);
        EXPECT_EQ(kiv::production::serialOf(c.word), c.serial);
    }
}

// Covers the two ways an article limits versions: a textual list with open or closed ranges for
// the bootloader, and a plain list of letters for the hardware.
TEST(VaWords, BootloaderAndHardwareLists)
{
    struct Case {
        const char* list;
        int32_t version;
        bool ok;
    };
    // An empty list allows version 63. Bounds are inclusive: "-62" takes 62 and refuses 63, "62-"
    // refuses 61 and takes 70. A comma lists single versions, so "70,72" refuses 71 although it
    // lies between the two.
    for (const Case& c : {Case{"", 63, true}, Case{"-62", 62, true}, Case{"-62", 63, false}, Case{"62-", 61, false},
                          Case{"62-", 70, true}, Case{"60-62", 61, true}, Case{"60-62", 63, false},
                          Case{"70,72", 72, true}, Case{"70,72", 71, false}})
        EXPECT_EQ(kiv::production::blVersionAllowed(QString::fromLatin1(c.list), c.version), c.ok)
            << c.list << " " << c.version;
    EXPECT_TRUE(kiv::production::hwVersionAllowed({"A", "B"}, "B"));
    EXPECT_FALSE(kiv::production::hwVersionAllowed({"A", "B"}, "C"));
}

// The full good run, against which the other tests vary one condition. The module starts with the
// factory identifier, so the item has to write the identity, have the module restarted and find it
// again before it may download.
TEST_F(VaRunTest, Hcs08ItemGetsItsIdentityIsFlashedVerifiedAndLogged)
{
    // Also fills records, which the flash comparison below needs, and gives the file the
    // modification time that the article carries in Programmcode_DateTime.
    writeS19();
    // Has to be in the log before start(): for a user with the right USER a missing tester row
    // ends the item, as the refusal cases show.
    testerRecord();
    startBus({module()});
    start();
    runItem();
    // runItem() also returns after its 1200 ticks, which is 120 s of simulated time at 100 ms a
    // tick. State 0 proves that the item came to its end and was not cut off there.
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(view.redLines().isEmpty()) << view.text().toStdString();
    EXPECT_TRUE(view.calls.contains("YES")) << view.text().toStdString();
    EXPECT_EQ(seq().values().ItemDone, 1);
    // the identity and the restart prompt, then the rescan with the new identifier
    EXPECT_TRUE(hasLine("Werksdaten / Moduldaten geschrieben."));
    // Stops the test before prompts[0] is read from an empty list.
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts[0], "Trennen Sie die Versorgung des Moduls und starten Sie es neu. Drücken Sie erst danach OK.\r\n");
    EXPECT_TRUE(view.text().contains("ReScan vor Download abgeschlossen => Modul gefunden"));
    // the download: the erase line has no line break of its own
    EXPECT_TRUE(hasLine("Start download: prog.s19"));
    EXPECT_TRUE(view.text().contains("Flash-Speicher wird gelöscht... Download => Erfolgreich beendet\r\n"))
        << view.text().toStdString();
    // hasLine() compares the pane's entries one by one, so this message is found as an entry of
    // its own although it continues the erase line in the joined text checked above.
    EXPECT_TRUE(hasLine("Download => Erfolgreich beendet"));
    EXPECT_TRUE(view.text().contains("ReScan nach Download abgeschlossen => Modul gefunden"));
    EXPECT_TRUE(hasLine("SW-Version OK: 2.4"));
    EXPECT_TRUE(hasLine("Modulname OK: Steuergerät Z"));
    EXPECT_TRUE(hasLine("Geschrieben Daten des User EEPROM OK"));
    EXPECT_TRUE(hasLine("Downloadvorgang erfolgreich beendet!"));
    // the module as left
    EXPECT_EQ(eeprom(95, 6), (std::vector<uint8_t>{0x01, 0x1F, 0x12, 0x34, 0x50, 0x49}));
    // The drawing number fills a field of 12 characters: 5 of text and 7 spaces behind it.
    EXPECT_EQ(eepromText(20, 12), "Z-200       ");
    EXPECT_EQ(eeprom(157, 1), std::vector<uint8_t>{1});
    // The effect of the article's setting "0x200=0x1234": the 16-bit value is stored with its high
    // byte at the lower address.
    EXPECT_EQ(eeprom(0x200, 2), (std::vector<uint8_t>{0x12, 0x34}));
    std::map<uint32_t, uint8_t> flash;
    bus->withModule(0, [&](kiv::sim::SimModule& m) { flash = m.flash(); });
    // Compares the whole maps, so a byte written outside the file's records fails the test just as
    // a missing or wrong one does.
    EXPECT_EQ(flash, flashtest::imageOf(Family::HCS08, records));
    // the programming log and the station state
    const auto runs = logRows("SELECT \"TNR\", \"ANR\", \"IDNR\" FROM \"Baugruppen\" WHERE \"TestArt\" = 'Programmieren'");
    // The tester's row is in the same table with TestArt "Manuell", so the filter leaves the
    // item's own run. The size is asserted because the next lines index row 0.
    ASSERT_EQ(runs.size(), 1u);
    // The run is logged under the sales article and its order, not under part number 100000 and
    // FA250001 of the tester's row.
    EXPECT_EQ(runs[0][0].toString(), "VA500000");
    EXPECT_EQ(runs[0][1].toString(), "VA261234");
    EXPECT_EQ(runs[0][2].toInt(), 4711);
    EXPECT_EQ(gVA.Modul_Seriennummer, 4711);
    EXPECT_EQ(gVA.Modul_Geraetetyp, 3);
    // downloadOrder() clears the programmed modules, so the 1 comes from this item.
    EXPECT_EQ(gVA.Programmed_Count, 1);
    // the test-bench question, answered "Nein" without the box ticked: asked again next time
    ASSERT_EQ(kivtest::promptHistory().back().title, "Duzozeza-Rechner");
    // Button numbers count from 1 in this order: the fixture's benchButton = 2 is "Nein", and 1
    // would be "Ja".
    EXPECT_EQ(kivtest::promptHistory().back().buttons, (QStringList{"Ja", "Nein"}));
    EXPECT_EQ(gProductionActive, 0);
    EXPECT_EQ(gProductionIgnoreActive, 0);
}

// Puts the sequencer straight into the logging state, so the question can be tested without a
// module or a download.
TEST_F(VaRunTest, TestBenchQuestionAnswers)
{
    struct Case {
        int button;
        bool checked;
        int16_t active;
        int16_t ignore;
    };
    // "Ja" sets gProductionActive. "Nein" with the box ticked sets gProductionIgnoreActive
    // instead, which is what stops later questions.
    for (const Case& c : {Case{1, false, 1, 0}, Case{2, true, 0, 1}}) {
        // Both flags are cleared for each case, because an answer kept from the pass before would
        // suppress the question under test.
        gProductionActive = 0;
        gProductionIgnoreActive = 0;
        benchButton = c.button;
        benchChecked = c.checked;
        // With logging switched off the question is not asked at all, so the case needs it on.
        gProductionLogOff = 0;
        testerRecord();
        gVA.Programm_Disable = 1;
        seq().values().CheckValue = 0;
        productionStation().gAutomatState = PA_LOG;
        gVA.Modul_Seriennummer = 4711;
        // A few ticks are enough from PA_LOG; runItem() returns earlier if the state reaches 0.
        runItem(3);
        EXPECT_EQ(gProductionActive, c.active);
        EXPECT_EQ(gProductionIgnoreActive, c.ignore);
    }
    // once answered, never asked again
    const size_t asked = kivtest::promptHistory().size();
    // The last case left gProductionIgnoreActive at 1, and it is deliberately not cleared here:
    // passing through the logging state again must add no entry to the prompt history.
    productionStation().gAutomatState = PA_LOG;
    runItem(3);
    EXPECT_EQ(kivtest::promptHistory().size(), asked);
}

// The counterpart to the full run: a module that already answers under the article's identifier
// needs no identity change, hence neither the rescan nor the restart that go with it.
TEST_F(VaRunTest, ModuleWithTheArticleIdentifierGoesStraightToTheDownload)
{
    writeS19();
    testerRecord();
    kiv::sim::ModuleConfig m = module();
    // The same value that the full run finds in the EEPROM after the identity write; it replaces
    // the factory identifier set by module().
    m.blId = 0x1F123450;
    startBus({m});
    start();
    runItem();
    EXPECT_EQ(seq().values().ItemDone, 1) << view.text().toStdString();
    EXPECT_FALSE(view.text().contains("ReScan nach HW-BL/ID-Änderung"));
    // Counts over the whole item, so the HCS08 download and the verification after it must not ask
    // for a restart either.
    EXPECT_EQ(powerCycles, 0);
}

// No S19 file is written here: with Programm_Disable set the item has to finish without one.
TEST_F(VaRunTest, ParametriseOnlyAtTheArticleBaudNeedsNoPrompt)
{
    // Set after SetUp() has loaded the order and before start(), so it overrides the 0 from
    // downloadOrder() for this run.
    gVA.Programm_Disable = 1;
    testerRecord();
    kiv::sim::ModuleConfig m = module();
    m.blId = 0x1F123450;
    startBus({m});
    start();
    runItem();
    EXPECT_EQ(seq().values().ItemDone, 1) << view.text().toStdString();
    EXPECT_TRUE(hasLine("Keine Programmierung - nur Parametrierung"));
    // The version stays at the module's 1.0. The 2.4 in downloadSwVersion takes effect through a
    // download, and there is none here.
    EXPECT_TRUE(hasLine("SCAN weiterhin OK, SW-Version: 1.0")) << view.text().toStdString();
    EXPECT_TRUE(hasLine("Parametrierung erfolgreich beendet!"));
    EXPECT_EQ(powerCycles, 0);
    // Baud index 5 of the article as baudWord(5) = 0xFA05, high byte first.
    EXPECT_EQ(eeprom(91, 2), (std::vector<uint8_t>{0xFA, 0x05})) << "the baud word of a parametrisation";
}

// A download that ends well does not yet make the item done: the version read back must match the
// article's before anything is logged.
TEST_F(VaRunTest, StaleSoftwareVersionAfterTheDownload)
{
    writeS19();
    testerRecord();
    kiv::sim::ModuleConfig m = module();
    // Without a version to take over, the simulated module still reports 1.0 after it was flashed,
    // while the article asks for 2.4.
    m.downloadSwVersion.clear();
    startBus({m});
    start();
    runItem();
    EXPECT_EQ(seq().values().ItemDone, 0);
    EXPECT_TRUE(view.text().contains("Überprüfen EEPROM Daten fehlgeschlagen:\r\nSW-Version stimmt noch nicht! Soll: 2.4 "
                                     "<=> Ist: 1.0"))
        << view.text().toStdString();
    EXPECT_EQ(errorRows(), 1);
    // The failed verification comes before the logging, so the log must hold no programming run
    // for this module.
    EXPECT_TRUE(logRows("SELECT * FROM \"Baugruppen\" WHERE \"TestArt\" = 'Programmieren'").empty());
}

// There is deliberately no testerRecord() here. With logging off the item succeeds without the
// tester's row that it otherwise demands from a USER.
TEST_F(VaRunTest, LoggingOffEndsWithTheSuccessLineAndNoQuestion)
{
    writeS19();
    gProductionLogOff = 1;
    startBus({module()});
    start();
    runItem();
    EXPECT_EQ(seq().values().ItemDone, 1) << view.text().toStdString();
    EXPECT_TRUE(hasLine("Nicht geloggt da auf Benutzerwunsch ausgeschaltet."));
    EXPECT_TRUE(hasLine("Downloadvorgang erfolgreich beendet!"));
    EXPECT_TRUE(view.calls.contains("YES"));
    // Looks through the whole history and not just its last entry, because the restart prompt of
    // the identity change is still expected among the prompts.
    for (const auto& r : kivtest::promptHistory())
        EXPECT_NE(r.title, "Duzozeza-Rechner");
    EXPECT_TRUE(logRows("SELECT * FROM \"Baugruppen\" WHERE \"TestArt\" = 'Programmieren'").empty());
}

// Another station logged the last module of the order while this one programmed: the run
// is refused where it would be logged, and the pane says so and what became of the module.
TEST_F(VaRunTest, AnOrderAnotherStationCompletedMeanwhileIsNotOverProduced)
{
    writeS19();
    testerRecord();
    // An order of one piece with a local count of 0: by its own count this station may start,
    // while the row logged below already completes the order.
    gVA.Auftrag.MENG = 1;
    gVA.Programmed_Count = 0;
    // Serial 4712 differs from the module's 4711 on purpose. With the same serial the item would
    // ask about a module programmed before and would not get to the over-production check in this
    // way.
    logRow(QStringLiteral("VA500000"), QStringLiteral("VA261234"), QStringLiteral("Programmieren"), 4712);
    startBus({module()});
    start();
    runItem();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(seq().values().ItemDone, 0);
    EXPECT_FALSE(hasLine("Downloadvorgang erfolgreich beendet!")) << view.text().toStdString();
    EXPECT_TRUE(view.redLines().join("").contains(
        "Auftrag VA261234 ist bereits vollständig (1 / 1): eine andere Station hat sein letztes Modul programmiert."))
        << view.text().toStdString();
    EXPECT_TRUE(view.redLines().join("").contains("Das Modul S/N 4711 ist programmiert, wurde aber nicht geloggt und "
                                                  "nicht gezählt."))
        << view.text().toStdString();
    // The one row is that of 4712 written above; the refused run has added none.
    EXPECT_EQ(logRows("SELECT * FROM \"Baugruppen\" WHERE \"TestArt\" = 'Programmieren'").size(), 1u);
    // The count follows the log and so becomes 1 for the other station's module, although this
    // item ended with ItemDone 0.
    EXPECT_EQ(gVA.Programmed_Count, 1);
}

// The log store refuses the item's run (a server stopped, frozen or refusing ends the same
// way): the module holds the new program, and the pane and an event row of its own say
// that it is programmed but neither logged nor counted.
TEST_F(VaRunTest, ALogWriteTheStoreRefusesNamesTheModuleProgrammedButNotLogged)
{
    writeS19();
    testerRecord();
    // Must come after testerRecord(), because the trigger refuses every insert into the table, the
    // tester's row included. RAISE(ABORT, ...) is SQLite's way to fail the statement with a text,
    // and that text is looked for in the pane and in the event row below.
    ASSERT_TRUE(kivtest::production::runScript(logFile, kivtest::production::sourcePath("tests/production/empty.sql"),
                          {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"Baugruppen\" BEGIN "
                                          "SELECT RAISE(ABORT, 'Baugruppen gesperrt'); END")}));
    startBus({module()});
    start();
    runItem();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(seq().values().ItemDone, 0);
    const QString red = view.redLines().join(QString());
    EXPECT_TRUE(red.contains("Loggen der Daten in die Datenbank fehlgeschlagen!")) << view.text().toStdString();
    EXPECT_TRUE(red.contains("Baugruppen gesperrt")) << red.toStdString();
    EXPECT_TRUE(red.contains("Das Modul S/N 4711 ist programmiert, wurde aber nicht geloggt und nicht gezählt."))
        << red.toStdString();
    EXPECT_FALSE(hasLine("Downloadvorgang erfolgreich beendet!"));
    std::map<uint32_t, uint8_t> flash;
    bus->withModule(0, [&](kiv::sim::SimModule& m) { flash = m.flash(); });
    EXPECT_EQ(flash, flashtest::imageOf(Family::HCS08, records)) << "the module holds the new program";
    EXPECT_TRUE(logRows("SELECT * FROM \"Baugruppen\" WHERE \"TestArt\" = 'Programmieren'").empty());
    // The values of a run go into a second table, so a refused row in "Baugruppen" must not leave
    // values there without their run.
    EXPECT_TRUE(logRows("SELECT * FROM \"SWDaten\"").empty()) << "nothing half written";
    EXPECT_EQ(gVA.Programmed_Count, 0);
    // Other events may be logged during the item, so the rows are picked by title; exactly one may
    // carry this one.
    int named = 0;
    for (const auto& row : kivtest::loggedStatusRows())
        if (row.rec.log_title == "Das Modul S/N 4711 ist programmiert, wurde aber nicht geloggt und nicht gezählt.") {
            ++named;
            EXPECT_TRUE(row.logRow);
            EXPECT_EQ(row.rec.log_category, 1);
            EXPECT_EQ(row.rec.order_number, "VA261234");
            EXPECT_EQ(row.rec.module_number, "VA500000");
            // The event keeps the store's own reason as well, so the cause can still be found once
            // the pane has been cleared.
            EXPECT_TRUE(row.rec.log_text.contains("Baugruppen gesperrt")) << row.rec.log_text.toStdString();
        }
    EXPECT_EQ(named, 1);
}

// The mirror server down at the end of the item: the module is programmed and logged, the
// pane says that only the mirror copy failed, and the count is the log's.
TEST_F(VaRunTest, AMirrorServerThatIsDownLeavesTheItemProgrammedAndLogged)
{
    writeS19();
    testerRecord();
    // Raised for the run alone and lowered before the checks, so that what follows does not see
    // it.
    gStartupDone = true;
    // Nothing is expected to listen on port 1 of the local machine, so the connection fails
    // without a server having to be stopped.
    gSqlServerKiv = QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=kiv;Uid=kiv;Pwd=geheim;");
    startBus({module()});
    start();
    runItem();
    gStartupDone = false;
    EXPECT_EQ(seq().values().ItemDone, 1) << view.text().toStdString();
    EXPECT_TRUE(hasLine("Downloadvorgang erfolgreich beendet!")) << view.text().toStdString();
    EXPECT_TRUE(view.text().contains("S/N 4711 ist programmiert und in der Logdatenbank geloggt; nur die Kopie in die "
                                     "Spiegel-Datenbank (SqlServerKiv) ist fehlgeschlagen: "))
        << view.text().toStdString();
    EXPECT_TRUE(view.text().contains("Wartende Läufe: 1;")) << view.text().toStdString();
    // The password from the connection string above must not show up in the error text that the
    // pane repeats.
    EXPECT_FALSE(view.text().contains("geheim"));
    EXPECT_EQ(logRows("SELECT * FROM \"Baugruppen\" WHERE \"TestArt\" = 'Programmieren'").size(), 1u);
    EXPECT_EQ(gVA.Programmed_Count, 1);
    // The failed copy is not dropped: the run stays pending, which is the 1 that the pane reports
    // as waiting.
    EXPECT_EQ(kiv::factorydb::logdb::pendingMirrorRuns(), 1);
}

// The log store on the test server's PostgreSQL, as several stations share it: the item
// finds the module's tester row there, logs its run there and counts it from there.
TEST_F(VaRunTest, AnItemOnALogStoreOnTheServerIsLoggedAndCountedThere)
{
    namespace st = kiv::factorydb::store;
    kivtest::ScratchDir scratch;
    kivtest::factory::TestStore central;
    QString err;
    ASSERT_TRUE(central.create(kivtest::factory::Backend::OdbcPostgres, scratch, QStringLiteral("log"), err))
        << err.toStdString();
    // testerRecord() writes to logFile, the local store that SetUp() remembered, so the tester's
    // row has to be put into the server's store directly.
    ASSERT_TRUE(central.insert(QStringLiteral("Baugruppen"),
                               {{"TNR", "100000"}, {"ANR", "FA250001"}, {"TestArt", "Manuell"}, {"IDNR", 4711},
                                {"Retest", 0},
                                {"Pruefdatum", QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd HH:mm:ss")}},
                               err))
        << err.toStdString();
    kivtest::profiles::Order o = downloadOrder();
    // Only the log store changes; the article, the order and the factory data stay those of
    // downloadOrder().
    o.logStore = central.setting();
    // Replaces the order that SetUp() loaded with the local log. The prompt handler is set again
    // afterwards, in the same sequence as in SetUp().
    loadOrder(o);
    operatorAnswers();
    writeS19();
    startBus({module()});
    start();
    runItem();
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(view.redLines().isEmpty()) << view.text().toStdString();
    EXPECT_TRUE(hasLine("Downloadvorgang erfolgreich beendet!")) << view.text().toStdString();
    EXPECT_EQ(seq().values().ItemDone, 1);
    // The pane may name the store but must not show its credentials.
    EXPECT_FALSE(view.text().contains(central.secret()));
    // Reads through a connection of its own, so the result is what the server holds and not what
    // the station remembers.
    st::ScopedConnection c(st::StoreSpec::fromSetting(central.setting()));
    const st::QueryResult q = c.query(QStringLiteral(
        "SELECT \"TNR\", \"ANR\", \"IDNR\" FROM \"Baugruppen\" WHERE \"TestArt\" = 'Programmieren'"));
    ASSERT_TRUE(q.ok) << q.error.toStdString();
    ASSERT_EQ(q.rows.size(), 1u);
    EXPECT_EQ(q.rows.values[0][0].toString(), "VA500000");
    EXPECT_EQ(q.rows.values[0][1].toString(), "VA261234");
    EXPECT_EQ(q.rows.values[0][2].toInt(), 4711);
    EXPECT_EQ(gVA.Programmed_Count, 1);
}

// The log store on the server held by another writer (a second connection keeps a lock on
// the table the item's run goes into): the item's write ends within the store's answer
// bound, the pane names the store and the module programmed but not logged, nothing of
// the run is written and the order's count stays.
TEST_F(VaRunTest, ALogStoreOnTheServerHeldByAnotherWriterEndsTheItemWithinItsBound)
{
    namespace st = kiv::factorydb::store;
    kivtest::ScratchDir scratch;
    kivtest::factory::TestStore central;
    QString err;
    ASSERT_TRUE(central.create(kivtest::factory::Backend::OdbcPostgres, scratch, QStringLiteral("log"), err))
        << err.toStdString();
    ASSERT_TRUE(central.insert(QStringLiteral("Baugruppen"),
                               {{"TNR", "100000"}, {"ANR", "FA250001"}, {"TestArt", "Manuell"}, {"IDNR", 4711},
                                {"Retest", 0},
                                {"Pruefdatum", QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd HH:mm:ss")}},
                               err))
        << err.toStdString();
    kivtest::profiles::Order o = downloadOrder();
    o.logStore = central.setting();
    loadOrder(o);
    operatorAnswers();
    writeS19();
    startBus({module()});
    const int32_t countBefore = gVA.Programmed_Count;
    st::ScopedConnection other(st::StoreSpec::fromSetting(central.setting()));
    ASSERT_TRUE(other.isOpen()) << other.error().toStdString();
    // Kept on the heap so that the test can end the transaction, and with it the lock, at a chosen
    // point before the end of its scope.
    auto held = std::make_unique<st::Transaction>(other);
    ASSERT_TRUE(held->isActive()) << held->error().toStdString();
    // In PostgreSQL a SHARE lock lets others read the table but makes their inserts wait. The item
    // can therefore still find its tester row and program the module, and is held up only where it
    // logs the run. A stronger lock that blocks reads would stop it at the first check.
    const st::ExecResult lock = other.exec(QStringLiteral("LOCK TABLE \"Baugruppen\" IN SHARE MODE"));
    ASSERT_TRUE(lock.ok) << lock.error.toStdString();
    QElapsedTimer t;
    t.start();
    start();
    runItem();
    // Taken before the lock is released, so the time belongs to an item that ended while the table
    // was still held.
    const qint64 took = t.elapsed();
    held.reset();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(seq().values().ItemDone, 0);
    // In milliseconds: the store's answer bound plus 30 s for the rest of the item, such as the
    // scans and the download.
    EXPECT_LT(took, (st::kServerAnswerSeconds + 30) * 1000) << "the item ends within the store's bound";
    const QString red = view.redLines().join(QString());
    EXPECT_TRUE(red.contains("Loggen der Daten in die Datenbank fehlgeschlagen!")) << view.text().toStdString();
    // Built from the same text number and constant as the bound itself, so a changed bound needs
    // no change here.
    EXPECT_TRUE(red.contains(LNG_Get_Text(4309).arg(st::kServerAnswerSeconds))) << red.toStdString();
    EXPECT_TRUE(red.contains("Logdatenbank " + st::StoreSpec::fromSetting(central.setting()).displayText() + ":"))
        << red.toStdString();
    EXPECT_TRUE(red.contains("Das Modul S/N 4711 ist programmiert, wurde aber nicht geloggt und nicht gezählt."))
        << red.toStdString();
    EXPECT_FALSE(view.text().contains(central.secret()));
    st::ScopedConnection c(st::StoreSpec::fromSetting(central.setting()));
    const st::QueryResult runs = c.query(QStringLiteral("SELECT COUNT(*) FROM \"Baugruppen\" WHERE \"TestArt\" = 'Programmieren'"));
    ASSERT_TRUE(runs.ok) << runs.error.toStdString();
    EXPECT_EQ(runs.rows.values[0][0].toInt(), 0);
    const st::QueryResult sets = c.query(QStringLiteral("SELECT COUNT(*) FROM \"SWDaten\""));
    ASSERT_TRUE(sets.ok) << sets.error.toStdString();
    EXPECT_EQ(sets.rows.values[0][0].toInt(), 0) << "nothing half written";
    // Compared with the value from before the run instead of a fixed number: a failed write must
    // leave the count as it was.
    EXPECT_EQ(gVA.Programmed_Count, countBefore);
}

// The log file gone (a share unmounted) when the item starts: the item is refused before
// anything is written to the module, naming the file and that the count cannot be read.
TEST_F(VaRunTest, ALogFileThatHasGoneRefusesTheItemNamingTheFile)
{
    writeS19();
    testerRecord();
    // The row is written first and then the whole file removed, so the item fails on the missing
    // store and not on a missing tester row.
    ASSERT_TRUE(QFile::remove(logFile));
    startBus({module()});
    start();
    runItem();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(seq().values().ItemDone, 0);
    const QString red = view.redLines().join(QString());
    // startsWith() demands that this is the first red text: the check of the module's history
    // comes before any other step that could fail.
    EXPECT_TRUE(red.startsWith("Fehler beim Prüfen in der Logdatenbank, ob das Modul schon einmal als anderer "
                               "VA-Artikel programmiert wurde:\r\nLogdatenbank nicht gefunden: "))
        << view.text().toStdString();
    EXPECT_TRUE(red.contains(QFileInfo(logFile).fileName())) << red.toStdString();
    EXPECT_TRUE(red.contains("Die Anzahl und die Vorgeschichte der Module können nicht gelesen werden.")) << red.toStdString();
    EXPECT_FALSE(hasLine("Werksdaten / Moduldaten geschrieben."));
    EXPECT_FALSE(view.text().contains("Start download")) << view.text().toStdString();
    // SQLite creates a missing database file when it is opened for writing. An empty log made that
    // way would look like an order with nothing programmed.
    EXPECT_FALSE(QFile::exists(logFile)) << "no empty store is made in its place";
}

TEST_F(VaRunTest, Hcs12WithTheBootloaderPin)
{
    writeS19(Family::HCS12);
    testerRecord();
    // Port 2 and bit 3 make pin 2 * 16 + 3 = 35 for the simulated module; operate() holds or
    // releases that pin according to the prompt.
    gVA.Port_nr = 2;
    gVA.Bit_nr = 3;
    startBus({module(Family::HCS12)});
    start();
    runItem();
    EXPECT_EQ(seq().values().ItemDone, 1) << view.text().toStdString();
    // The three prompts lead operate() through its three ways: restart with the pin held, release
    // of the pin with the supply left on, and again a restart with the pin held. It recognises
    // them by parts of their wording, so a reworded prompt also needs a change there.
    ASSERT_GE(prompts.size(), 3);
    EXPECT_EQ(prompts[0], "Trennen Sie die Versorgung des Moduls und starten Sie es neu. Drücken Sie erst danach OK.\r\n"
                          "Setzen Sie den Bootloader-Pin auf B+");
    EXPECT_EQ(prompts[1], "HCS12: Setzen Sie den Bootloader Pin auf 0 ohne die Versorgungsspannung zu trennen.");
    EXPECT_EQ(prompts[2], "Trennen Sie kurz die Versorgung des Moduls und schalten Sie es wieder ein. Der Bootloader Pin "
                          "muss gesetzt sein! Drücken Sie erst danach OK.");
    // pinWord(2, 3) = 0xDC23 as stored, high byte first.
    EXPECT_EQ(eeprom(87, 2), (std::vector<uint8_t>{0xDC, 0x23}));
    EXPECT_TRUE(hasLine("SW-Version OK: 2.4"));
    // the first rescan after the download is at the factory baud rate
    EXPECT_TRUE(view.text().contains("ReScan nach Download..."));
}

TEST_F(VaRunTest, Hcs12PromptCancelledEndsWithoutThePowerCycle)
{
    writeS19(Family::HCS12);
    testerRecord();
    gVA.Port_nr = 2;
    gVA.Bit_nr = 3;
    startBus({module(Family::HCS12)});
    start();
    // The callback runs after each tick and sees the state that the tick left. Refusing from
    // PA_DOWNLOAD_RESTART on lets the earlier restart prompt of the identity change be answered
    // with OK, so that just the HCS12 prompt is cancelled.
    runItem(1200, [this](int) {
        if (state() == PA_DOWNLOAD_RESTART)
            okAnswer = false;
    });
    EXPECT_EQ(seq().values().ItemDone, 0);
    EXPECT_TRUE(view.redLines().contains("Benutzerabbruch\r\n")) << view.text().toStdString();
    // As the last prompt of the run it shows that the request to switch the supply off and on did
    // not follow.
    EXPECT_EQ(prompts.back(), "HCS12: Setzen Sie den Bootloader Pin auf 0 ohne die Versorgungsspannung zu trennen.");
}

TEST_F(VaRunTest, CanOpenArticleWaitsForTheHeartbeat)
{
    writeS19();
    testerRecord();
    gVA.CANopen_Active = 1;
    kiv::sim::ModuleConfig m = module();
    // A CANopen heartbeat is sent under 0x700 plus the node number, so node 5 gives the 0x705
    // expected in the pane. The 7F behind it is the state pre-operational.
    m.canOpenNode = 5;
    startBus({m});
    start();
    runItem();
    EXPECT_EQ(seq().values().ItemDone, 1) << view.text().toStdString();
    EXPECT_TRUE(hasLine("CANopen Heartbeat 0x705 7F empfangen")) << view.text().toStdString();
    EXPECT_TRUE(prompts.contains("Trennen Sie kurz die Versorgung des Moduls und schalten Sie es wieder ein. Drücken Sie "
                                 "innerhalb der ersten Sekunde nach Einschalten OK."));
}

TEST_F(VaRunTest, CanOpenArticleWithoutHeartbeat)
{
    writeS19();
    testerRecord();
    gVA.CANopen_Active = 1;
    kiv::sim::ModuleConfig m = module();
    m.canOpenNode = 5;
    // 0x05 is the CANopen state operational. A heartbeat that carries it does not satisfy the wait
    // for 7F, so the item runs into its time-out.
    m.heartbeatState = 0x05;
    startBus({m});
    start();
    runItem();
    EXPECT_EQ(seq().values().ItemDone, 0);
    EXPECT_TRUE(view.redLines().contains("Timeout beim Empfang des CANopen Heartbeats 0x701 7F\r\n"))
        << view.text().toStdString();
}

TEST_F(VaRunTest, Hcs08EraseNeverAnsweredTimesOutAfterFiveSeconds)
{
    writeS19();
    testerRecord();
    startBus({module()});
    // The option belongs to the running simulated module, so it is set after startBus() has
    // created it and before the item starts.
    bus->withModule(0, [](kiv::sim::SimModule& m) { m.bootloader().options().eraseSilent = true; });
    int downloadTicks = 0;
    start();
    runItem(1200, [&](int) {
        if (state() == PA_DOWNLOAD_WAIT)
            ++downloadTicks;
    });
    EXPECT_TRUE(view.redLines().contains("Download => Timeout\r\n")) << view.text().toStdString();
    // Each tick adds 100 ms to the simulated clock, and the limit is passed only when the time
    // exceeds 5000 ms: 5100 / 100 = 51 ticks, with 2 allowed for the ticks at the edges of the
    // state.
    EXPECT_NEAR(downloadTicks, 51, 2);
    EXPECT_EQ(gCanState, 0) << "the download is given up";
}

// State 51 on its own: the time-outs by family and progress.
TEST_F(VaRunTest, DownloadTimeOutsByFamilyAndProgress)
{
    struct Case {
        int16_t family;
        int16_t progress;
        int32_t elapsed;
        bool timeout;
    };
    // A limit is still met at its exact value and passed 100 ms later. Family 2 has 5 s. Family 3
    // has 15 s as long as there is no progress and 60 s from then on: 15100 ms fails with progress
    // 0 and passes with progress 1. Family 4 has 60 s even without progress.
    for (const Case& c : {Case{2, 0, 5000, false}, Case{2, 0, 5100, true}, Case{6, 0, 15000, false},
                          Case{3, 0, 15100, true}, Case{3, 1, 15100, false}, Case{3, 1, 60000, false},
                          Case{3, 1, 60100, true}, Case{4, 0, 59000, false}, Case{4, 0, 60100, true}}) {
        // Otherwise the time-out text of an earlier case would still be found by the check on the
        // pane.
        view.lines.clear();
        gModController = c.family;
        gDownloadResult = -1;
        gFlashProgress = c.progress;
        // Any value other than 0 stands for an automaton that is still busy, as in the waiting
        // loop of runItem().
        gCanState = 5;
        productionStation().gAutomatState = PA_DOWNLOAD_WAIT;
        seq().values().ElapsedMs = c.elapsed;
        kiv::production::stateDownloadWait(seq());
        EXPECT_EQ(state() == PA_ERROR, c.timeout) << c.family << " " << c.progress << " " << c.elapsed;
        EXPECT_EQ(view.text().contains("Download => Timeout"), c.timeout);
    }
    // The handler ran on a made-up automaton state, so the automaton is left idle for whatever
    // runs next.
    gCanState = 0;
}

// The refusals of the module checks: each ends the item in 73 with its text.
struct Refusal {
    // Names the case in failure messages and, with other characters replaced, in the test's name.
    const char* what;
    // Runs before the bus is started, because the bus is built from the module settings as they
    // are then; it may also change the order, the user and the log.
    std::function<void(VaRunTest&, kiv::sim::ModuleConfig&)> setUp;
    // Part of the expected pane text as UTF-8; it need not be the whole message.
    const char* text;
};

class VaRefusal : public VaRunTest, public ::testing::WithParamInterface<Refusal> {};

// One body for all cases: the refusal must come before the download starts and leave exactly one
// error row.
TEST_P(VaRefusal, EndsTheItemWithItsText)
{
    const Refusal& r = GetParam();
    writeS19();
    kiv::sim::ModuleConfig m = module();
    r.setUp(*this, m);
    startBus({m});
    start();
    runItem();
    EXPECT_EQ(seq().values().ItemDone, 0);
    EXPECT_TRUE(view.text().contains(QString::fromUtf8(r.text))) << r.what << "\n" << view.text().toStdString();
    EXPECT_FALSE(view.text().contains("Start download")) << r.what;
    EXPECT_EQ(errorRows(), 1) << r.what;
}

// Takes the serial from the settings, so a case that changes it must do so before this call. The
// tester's row then fits the module and the item is not refused for lack of one.
void tested(VaRunTest& t, kiv::sim::ModuleConfig& m) { t.testerRecord(int32_t(m.serial)); }

// The module was programmed as article VA500099 of the same part number last week.
void otherArticle(VaRunTest& t)
{
    const QString when = QDateTime::currentDateTime().addDays(-7).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Two rows are needed: this one ties serial 4711 to article VA500099, and the one below, with
    // the same article and order, records that the article was built on part number 100000.
    t.logRow("VA500099", "VA250011", "Programmieren", 4711);
    ASSERT_TRUE(kivtest::production::runScript(
        t.logFile, kivtest::production::sourcePath("tests/production/empty.sql"),
        {QStringLiteral("INSERT INTO \"SWDaten\" (\"TNR\", \"ANR\", \"TestArt\", \"WertName\", \"Wert\", \"Datum\", "
                        "\"Aenderung\") VALUES ('VA500099', 'VA250011', 'Programmieren', 'FA_Artikelnummer', '100000', "
                        "'%1', 0)")
             .arg(when)}));
}

// Each case spoils one condition and, apart from the one about the missing record, supplies a
// matching tester row, so that the item gets as far as the check in question.
INSTANTIATE_TEST_SUITE_P(
    Cases, VaRefusal,
    ::testing::Values(
        Refusal{"part number", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    m.partNumber = "100001";
                    // Logged under the module's own number 100001, because testerRecord() would
                    // log 100000 and the module would then count as untested.
                    t.logRow("100001", "FA250001", "Manuell", 4711);
                },
                "Teilenummer ungleich! Modul: 100001 Programm: 100000"},
        Refusal{"hardware version", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    m.hwVersion = "B";
                    tested(t, m);
                },
                "HW-Version ungleich! Modul: B Programm: A"},
        Refusal{"bootloader at most 62", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    m.blVersion = 63;
                    // Read as "up to 62", so the module's 63 is one too high.
                    gVA.BL_Version = "-62";
                    tested(t, m);
                },
                "BL-Version ungleich! Modul: 63 Programm: -62"},
        Refusal{"serial number 0", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    // Set before tested(), so the tester's row also carries serial 0 and the
                    // refusal comes from the number itself.
                    m.serial = 0;
                    tested(t, m);
                },
                "Modul hat die Seriennummer 0!"},
        Refusal{"no tester record, USER", [](VaRunTest&, kiv::sim::ModuleConfig&) {},
                "Modul wurde nicht in der Datenbank als getestet gefunden! Lief es bereits über den Tester?"},
        Refusal{"sticker serial", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    tested(t, m);
                    productionStation().gScannerActive = 1;
                    productionStation().gScanStep = 5;
                    // The scanned serial 4712 is one off the module's 4711 while the part number
                    // agrees. The code and the list's count of 1 both come back in the message as
                    // [1000000004712, 1].
                    gVA.KIV_Code_List[0] = KIV_CODE_STR{"1000000004712", "100000", 4712, 0};
                    gVA.KIV_Code_Count = 1;
                },
                "Die eingescannte Seriennummer des Aufklebers stimmt nicht mit der Seriennummer des Moduls überein:\r\n"
                "Modul: 4711 <> Aufkleber: 4712\r\nScannen Sie erneut den S/N-Aufkleber!\r\n"
                "Stopp! Ist es richtig, dass zuletzt die S/N 4712 [1000000004712, 1] eingescannt wurde? Wenn nein dann "
                "bitte melden!"},
        Refusal{"sticker part number", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    tested(t, m);
                    productionStation().gScannerActive = 1;
                    productionStation().gScanStep = 5;
                    // Here the serial agrees and the part number differs, the reverse of the case
                    // before.
                    gVA.KIV_Code_List[0] = KIV_CODE_STR{"1000010004711", "100001", 4711, 0};
                },
                "Die Teilenummer des Aufklebers stimmt nicht mit der Teilenummer des Moduls überein!\r\n"
                "Modul: 100000 <> Aufkleber: 100001"},
        Refusal{"order full", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    tested(t, m);
                    // Equal to the order's 5 pieces. The log has no programming run for this
                    // module, so it does not pass as a repeat either.
                    gVA.Programmed_Count = 5;
                },
                "Es können nur bereits programmierte Module nochmals programmiert werden!"},
        Refusal{"programmed before, declined", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    tested(t, m);
                    // Same article, order and serial as the item, so the operator is asked whether
                    // to program again; yesAnswer = false declines.
                    t.logRow("VA500000", "VA261234", "Programmieren", 4711);
                    t.yesAnswer = false;
                },
                "Programmiervorgang auf Benutzerwunsch abgebrochen, da es schon einmal programmiert wurde"},
        Refusal{"other article, USER", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    tested(t, m);
                    otherArticle(t);
                },
                "Das Modul wurde bereits als anderer VA-Artikel VA500099 programmiert. Sind die Module durcheinander "
                "gekommen?\r\nWenn das Modul trotzdem programmiert werden soll, bitte als Facharbeiter einloggen. [1]"},
        Refusal{"other article, CRAFTER declines", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    tested(t, m);
                    otherArticle(t);
                    // SetUp() logs in a USER, who is refused outright in the case before. A
                    // CRAFTER is asked instead, so this case also has to decline.
                    gUser.Berechtigung = CRAFTER;
                    t.yesAnswer = false;
                },
                "Das Modul wurde bereits als anderer VA-Artikel VA500099 programmiert. Sind die Module durcheinander "
                "gekommen?"},
        Refusal{"bad init string", [](VaRunTest& t, kiv::sim::ModuleConfig& m) {
                    tested(t, m);
                    // The value 5 is rejected, whereas the "0x200=0x1234" of downloadOrder() is
                    // accepted. The item must notice this before the download.
                    gVA.User_EEPROM_Erase = "10=5";
                },
                "Fehler beim Prüfen der zu schreibenden EEPROM-Daten:\r\nWert 5 bei 10=5 ist ungültig"}),
    [](const ::testing::TestParamInfo<Refusal>& i) {
        // GoogleTest accepts only letters, digits and underscores here and needs distinct names:
        // "other article, USER" becomes "other_article__USER". New cases must still differ after
        // this replacement.
        QString n = QString::fromLatin1(i.param.what);
        n.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        return n.toStdString();
    });

} // namespace
