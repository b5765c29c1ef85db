// Production orders on a simulated bus: the module found by the default identifier gets its
// factory data, is restarted through the prompt, found again, compared, logged into a real
// log store and labelled on the network printer simulator; the refusals of the write.
#include "factorydb/operators/label_def.h"
#include "production/printer/label_printer.h"
#include "production/production_windows.h"
#include "windows/production/frm_produktion.h"
#include "production/sequencer/special_routine_call.h"
#include "production/sequencer/werksdaten_states.h"
#include "production/station/article_data.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "factorydb/logdb/run_log.h"
#include "production/printer/label_buttons.h"
#include "production/printer/label_job.h"
#include "sim/printer/label_printer_sim.h"
#include "tests/common/tcp_proxy.h"
#include "tests/factorydb/store_kit.h"
#include "tests/production/sequencer_fixture.h"

#include <QDir>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using kivtest::factory::Backend;
using namespace kiv::production;

// Reads the module's identity the way a test looks into the simulator.
struct ModuleView {
    uint32_t serial = 0;
    QString partNumber, order;
};

class Werksdaten : public kivtest::production::SequencerBusTest {
protected:
    void SetUp() override
    {
        SequencerBusTest::SetUp();
        gAppPath = dir.filePath(QStringLiteral("app"));
        QDir().mkpath(gAppPath);
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        INI_Write_Key("Production", "ProductionTcpDruckerPort", QString::number(printer.port()));
        QString err;
        ASSERT_TRUE(log.create(logBackend(), scratch, QStringLiteral("log"), err)) << err.toStdString();
        ASSERT_TRUE(labels.create(Backend::Sqlite, scratch, QStringLiteral("probatix"), err)) << err.toStdString();
        gLogdatenbank_Path = log.setting();
        gProbatixdatenbank_Path = labels.setting();
        const char* names[] = {"KIV_ANR", "KIV_TNR", "KIV_LP_IDX", "KIV_IDNrn", "KIV_DATUM_AKT"};
        for (int i = 0; i < 5; ++i)
            insert(labels, "L_Var_Kenner_Def", {{"L_Var_Kenner", double(i + 1)}, {"L_Var_Beschreibung", names[i]}});
        const std::pair<const char*, const char*> lines[] = {{"^XA", ""}, {"^FD", "2"}, {"^SN", "4"}, {"^XZ", ""}};
        int order = 0;
        for (const auto& [commands, kenner] : lines)
            insert(labels, "L_Definition", {{"L_Typ", 1}, {"DruckerTyp", 1}, {"L_Reihenfolge", ++order},
                                            {"L_Commands", commands},
                                            {"L_Var_Kenner", *kenner ? QVariant(kenner) : QVariant()}});
        faArticle();
        powerCycleOnOk(0);
    }
    void insert(kivtest::factory::TestStore& s, const QString& table, const QVariantMap& values)
    {
        QString err;
        ASSERT_TRUE(s.insert(table, values, err)) << err.toStdString();
    }
    // A logged run of the part number.
    void loggedRun(int serial, int traceId, const QString& order = "FA250001")
    {
        insert(log, "Baugruppen", {{"TNR", "100000"}, {"ANR", order}, {"TestArt", "Manuell"}, {"IDNR", serial},
                                   {"TraceID", traceId}, {"Retest", 0}, {"Stueck", 4},
                                   {"Pruefdatum", "2026-12-01 10:00:00"}});
    }
    // Order FA250001 of 4 pieces of part 100000, with the test's own log store.
    kivtest::profiles::Order faOrder()
    {
        kivtest::profiles::Order o = kivtest::profiles::sequencerFaOrder();
        o.part = kivtest::profiles::merged(o.part, {{"Zeichnungsnummer", "Z-100"},
                                                    {"HW_Version", "A"},
                                                    {"Modulname", "Modul 100000"},
                                                    {"Trace_Codes", 0},
                                                    {"Label_Typ", "1"},
                                                    {"Label_Anzahl", "1"}});
        o.logStore = log.setting();
        return o;
    }
    // The station with faOrder() loaded.
    void loadFa() { loadFaOrder(faOrder()); }
    void faArticle()
    {
        loadFa();
        gFA.Pruefdatum = QStringLiteral("16.12.26");
        gFA.Seriennummer = 1001;   // the next serial number of the part
    }
    void printerOn()
    {
        gProductionDruckerType = 1;
        int16_t status = -1;
        labelPrinter().Init_TCP_Interface_Drucker(QStringLiteral("127.0.0.1"), status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(DB_ADO_Probatix_Init_Label_Kenner(), 0);
        productionStation().gPrinterActive = 1;
        printer.model().clear();
    }
    kiv::sim::ModuleConfig module(uint32_t serial, const QString& part = {}, const QString& order = {})
    {
        kiv::sim::ModuleConfig m = kivtest::modsimModule(serial, 0x1FFFFFF0, true, 0);
        m.deviceType = 3;
        m.partNumber = part;
        m.productionOrder = order;
        return m;
    }
    ModuleView moduleNow()
    {
        ModuleView v;
        bus->withModule(0, [&](kiv::sim::SimModule& m) {
            v.serial = m.serial();
            v.partNumber = QString::fromLatin1(m.eeprom().mid(8, 12)).trimmed();
            v.order = QString::fromLatin1(m.eeprom().mid(52, 8)).trimmed();
        });
        return v;
    }
    static void settle(int ms = 100)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The back-end of the log store.
    virtual Backend logBackend() const { return Backend::Sqlite; }
    // The store's rows of the serial number, read apart from the program's connections.
    int loggedRows(int serial)
    {
        return log.count(QStringLiteral("SELECT COUNT(*) FROM \"Baugruppen\" WHERE \"IDNR\" = %1").arg(serial));
    }
    // The item's pane ends with the factory data written.
    bool finished() const { return view.text().contains("Schreiben der Werksdaten erfolgreich beendet!"); }

    QTemporaryDir dir;
    kivtest::ScratchDir scratch;
    kivtest::factory::TestStore log, labels;
    kiv::sim::TcpPrinterSim printer;
};

TEST_F(Werksdaten, AModuleOfTheOrderIsWrittenComparedLoggedAndLabelled)
{
    startBus({module(77)});
    printerOn();
    start();
    run();
    const QString pane = view.text();
    EXPECT_TRUE(view.redLines().isEmpty()) << pane.toStdString();
    EXPECT_TRUE(pane.contains("Scannen1 Default...")) << pane.toStdString();
    EXPECT_TRUE(pane.contains("Werksdaten erfolgreich geschrieben.")) << pane.toStdString();
    EXPECT_TRUE(pane.contains("Scannen2 FA-Daten...")) << pane.toStdString();
    EXPECT_TRUE(pane.contains("Schreiben der Werksdaten erfolgreich beendet!")) << pane.toStdString();
    EXPECT_TRUE(pane.contains("S/N: 1001  [0]\r\n")) << pane.toStdString();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], "Trennen Sie die Versorgung des Moduls und starten Sie es neu. Drücken Sie erst danach OK.");
    const ModuleView m = moduleNow();
    EXPECT_EQ(m.serial, 1001u);
    EXPECT_EQ(m.partNumber, "100000");
    EXPECT_EQ(m.order, "FA250001");
    EXPECT_EQ(loggedRows(1001), 1);
    EXPECT_EQ(gFA.Seriennummer_Geschrieben, 1001);
    EXPECT_EQ(gFA.Stueck_Geloggt, 1);
    EXPECT_EQ(gFA.Seriennummer, 1002);   // the next module's serial number, read back
    // 100 once the item is done; the end step sets it back to 0
    EXPECT_NE(std::find(view.progressSteps.begin(), view.progressSteps.end(), 100), view.progressSteps.end());
    EXPECT_EQ(view.progress, 0);
    settle();
    // the start of the item and the label job each ask the printer, and the job's end is
    // asked once more: the printer answers only once it has read the job
    EXPECT_EQ(printer.model().statusQueries(), 3);
    EXPECT_EQ(printer.model().jobLines(), (QStringList{"^XA", "^FD100000", "^SN1001", "^XZ"}));
    EXPECT_TRUE(view.calls.contains("YES")) << view.calls.join(",").toStdString();
    // the module written counts as programmed, not the next serial number read back
    EXPECT_TRUE(view.calls.contains("programmed 1001")) << view.calls.join(",").toStdString();
    EXPECT_FALSE(view.calls.contains("programmed 1002")) << view.calls.join(",").toStdString();

    // the same module again: it keeps its serial number, and the log counts the second time
    view.lines.clear();
    printer.model().clear();
    gFA.Seriennummer = 1002;
    start();
    run();
    EXPECT_EQ(moduleNow().serial, 1001u);
    EXPECT_EQ(loggedRows(1001), 2);
    EXPECT_TRUE(view.text().contains("S/N: 1001  [1001]")) << view.text().toStdString();
}

TEST_F(Werksdaten, AnOrderOfALoggedPartNumberStartsAfterItsHighestLoggedSerial)
{
    // modules of the part number logged under an earlier order
    for (int serial : {1001, 1002, 1004, 1003})
        loggedRun(serial, 0, "FA240009");
    gFA = WERKSDATEN_STR{};
    loadFa();   // the order FA250001 of 4 pieces, taken by the order intake
    EXPECT_EQ(gFA.Seriennummer, 1005);
    EXPECT_EQ(gFA.Fertigungsauftrag, "FA250001");
    EXPECT_EQ(gFA.Stueck, 4);
    EXPECT_EQ(gFA.Stueck_Geloggt, 0);

    startBus({module(77)});
    start();
    run();
    EXPECT_TRUE(view.redLines().isEmpty()) << view.text().toStdString();
    EXPECT_TRUE(view.text().contains("S/N: 1005  [0]")) << view.text().toStdString();
    EXPECT_EQ(moduleNow().serial, 1005u);
    EXPECT_EQ(moduleNow().order, "FA250001");
    EXPECT_EQ(loggedRows(1005), 1);
}

// The load counts the order's logged modules by part number, from the log store or from the
// old per-part file; a full order then refuses a new module from its first item on.
TEST_F(Werksdaten, AFullOrderCountsItsLoggedModulesAndRefusesANewOneAtOnce)
{
    for (const bool oldFile : {false, true}) {
        SCOPED_TRACE(oldFile ? "old per-part file" : "log store");
        kivtest::ScratchDir where;
        kivtest::factory::TestStore central;
        QString err;
        ASSERT_TRUE(central.create(Backend::Sqlite, where, QStringLiteral("log"), err)) << err.toStdString();
        gLogdatenbankOldPath = where.file("old");
        QDir().mkpath(gLogdatenbankOldPath);
        // three modules of the order and one of another order under the same part number
        const std::pair<const char*, int> runs[] = {{"FA250001", 1001}, {"FA250001", 1002}, {"FA240009", 1003},
                                                    {"FA250001", 1004}};
        if (oldFile) {
            const QString path = kiv::factorydb::logdb::oldLogFilePath(QStringLiteral("100000"));
            ASSERT_TRUE(kivtest::factory::makeSqliteFile(path, kivtest::factory::schemaScript("oldlog", Backend::Sqlite), err))
                << err.toStdString();
            for (const auto& [order, serial] : runs)
                ASSERT_TRUE(kivtest::production::runScript(
                    path, kivtest::production::sourcePath("tests/production/empty.sql"),
                    {QStringLiteral("INSERT INTO \"WerksdatenLog\" (\"Teilenummer\", \"Fertigungsauftrag\", "
                                    "\"Seriennummer\", \"Stueck\") VALUES ('100000', '%1', %2, 3)")
                         .arg(QLatin1String(order))
                         .arg(serial)}));
        } else {
            for (const auto& [order, serial] : runs)
                insert(central, "Baugruppen", {{"TNR", "100000"}, {"ANR", order}, {"TestArt", "Manuell"}, {"IDNR", serial},
                                               {"TraceID", 0}, {"Retest", 0}, {"Stueck", 3},
                                               {"Pruefdatum", "2026-12-01 10:00:00"}});
        }
        gFA = WERKSDATEN_STR{};
        kivtest::profiles::Order o = faOrder();
        o.quantity = 3;   // the order of 3 pieces, taken by the order intake
        o.logStore = central.setting();
        loadFaOrder(o);
        EXPECT_EQ(gFA.Stueck_Geloggt, 3) << "the modules of this order, not of the other one";
        EXPECT_EQ(gFA.Fertigungsauftrag, "FA250001");
        EXPECT_EQ(gFA.Stueck, 3);

        view.lines.clear();
        startBus({module(77)});
        start();
        run();
        EXPECT_TRUE(view.text().contains("Es können nur bereits programmierte Module nochmals programmiert werden!"))
            << view.text().toStdString();
        EXPECT_TRUE(moduleNow().partNumber.isEmpty()) << "the new module is not written";
        bus.reset();
    }
}

// A label that cannot be printed after the log row: the error names the label, the module
// keeps its count and the reprint prints its label.
TEST_F(Werksdaten, ALabelFailingAfterTheLogRowIsSaidAndCanBeReprinted)
{
    startBus({module(77)});
    printerOn();
    // the printer answers the probe, the start's and the job's checks, then reads nothing
    printer.setStopReadingAfterQueries(3);
    start();
    run();
    const QString pane = view.text();
    ASSERT_FALSE(view.redLines().isEmpty()) << pane.toStdString();
    const QString red = view.redLines().join(QString());
    EXPECT_TRUE(red.startsWith(LNG_Get_Text(3848) + "\r\nFehler beim Ausführen des Label-Druckbefehls! (Label-Typ 1)"))
        << red.toStdString();
    EXPECT_FALSE(pane.contains("Fehler beim Loggen der Werksdaten")) << pane.toStdString();
    EXPECT_TRUE(pane.contains(LNG_Get_Text(3849) + "1001" + LNG_Get_Text(3850))) << pane.toStdString();
    EXPECT_FALSE(pane.contains("Schreiben der Werksdaten erfolgreich beendet!"));
    EXPECT_EQ(loggedRows(1001), 1);
    EXPECT_EQ(gFA.Stueck_Geloggt, 1) << "the logged module counts in the order";
    EXPECT_EQ(gFA.Seriennummer_Geschrieben, 1001);
    EXPECT_TRUE(printer.model().jobLines().isEmpty());

    // the printer back: the reprint gives this module's label
    printer.closeConnections();
    printer.setStopReadingAfterQueries(0);
    printerOn();
    ReprintMemory memory;
    int16_t edited = 0;
    Label_Reprint(memory, edited, QString());
    settle();
    EXPECT_EQ(printer.model().jobLines(), (QStringList{"^XA", "^FD100000", "^SN1001", "^XZ"}));
}

TEST_F(Werksdaten, RefusalsLeaveTheModuleUnwritten)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        kiv::sim::ModuleConfig module;
        QString line;   // the refusal, a part of a red line
    };
    const Case cases[] = {
        {"S/N rewrite on another module", [] { gFA.Seriennummer_Alt = 5; }, module(77, "100000", "FA999999"),
         "Es kann nur die Seriennummer eines Moduls mit gleicher Teilenummer und gleichen FA-Auftrag geändert werden!"},
        {"repair with another part number", [] { gFA.AE_Repair = 1; }, module(77, "200000", "FA250001"),
         "Die Teilenummer 100000 der Reparatur FA250001 unterscheidet sich von der Nummer 200000 des Moduls. Geben Sie "
         "den AE-Auftrag neu ein, um das neue Modul zu beschreiben."},
        {"order full, new module", [] { gFA.Stueck = 1; gFA.Stueck_Geloggt = 1; }, module(77),
         "Es können nur bereits programmierte Module nochmals programmiert werden!"},
        {"trace code of another S/N",
         [this] {
             loggedRun(900, 4711);
             productionStation().gScannerActive = 1;
             productionStation().gScanStep = 5;
             gFA.Trace_Codes = 1;
             gFA.Trace_Code_List = {4711, 0};
             gFA.Trace_Code_Index = 1;
         },
         module(77),
         "Der eingescannte Tracecode 4711 wurde bereits bei der S/N 900 verwenden. Scannen Sie den richtigen Tracecode "
         "ein!"},
        {"S/N last with another trace code",
         [this] {
             loggedRun(1001, 5555);
             productionStation().gScannerActive = 1;
             productionStation().gScanStep = 5;
             gFA.Trace_Codes = 1;
             gFA.Trace_Code_List = {4711, 0};
             gFA.Trace_Code_Index = 1;
         },
         module(77),
         "Die S/N 1001 wurde bereits mit dem Tracecode 5555 zuletzt programmiert. Der jetzt eingescannte Tracecode 4711 "
         "scheint von einer anderen Baugruppe zu stammen. Scannen Sie die richtige Baudrate."},
    };
    for (const Case& c : cases) {
        faArticle();
        gFA.Seriennummer_Alt = 0;
        gFA.AE_Repair = 0;
        productionStation().gScannerActive = 0;
        view.lines.clear();
        prompts.clear();
        QString err;
        ASSERT_TRUE(log.run("DELETE FROM Baugruppen", err)) << err.toStdString();
        c.setup();
        bus.reset();
        startBus({c.module});
        start();
        run();
        bool found = false;
        for (const QString& l : view.redLines())
            found = found || l.contains(c.line);
        EXPECT_TRUE(found) << c.name << "\n" << view.text().toStdString();
        EXPECT_EQ(moduleNow().serial, 77u) << c.name;
        EXPECT_TRUE(prompts.isEmpty()) << c.name;
        EXPECT_TRUE(view.calls.contains("NO")) << c.name;
        view.calls.clear();
    }
}

TEST_F(Werksdaten, AMasterTraceCodeIsWrittenFirst)
{
    // the third scanned code was logged as this serial number's master code
    loggedRun(1001, 33);
    productionStation().gScannerActive = 1;
    productionStation().gScanStep = 5;
    gFA.Trace_Codes = 3;
    gFA.Trace_Code_List = {11, 22, 33, 0};
    gFA.Trace_Code_Index = 3;
    startBus({module(77)});
    start();
    run();
    EXPECT_TRUE(view.redLines().isEmpty()) << view.text().toStdString();
    EXPECT_EQ(int(kivtest::production::rowsOf(log.setting().mid(7),
                                              "SELECT * FROM Baugruppen WHERE IDNR = 1001 AND TraceID = 33")
                      .size()),
              2);
    // the others follow in their scanned order
    const auto rest = kivtest::production::rowsOf(
        log.setting().mid(7), "SELECT Messung, Messwert FROM HWDaten WHERE IDNR = 1001 ORDER BY Messung");
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0][1].toString(), "11");
    EXPECT_EQ(rest[1][1].toString(), "22");
    // a successful item empties the list for the next one
    EXPECT_EQ(gFA.Trace_Code_List, (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(FactoryDataRules, MasterTraceCodesMoveToTheFront)
{
    struct Case {
        std::vector<int32_t> codes;
        int count;
        std::vector<int32_t> masters;   // codes the log knows as master codes
        std::vector<int32_t> failing;   // look-ups that fail
        std::vector<int32_t> after;
        int asked;
    };
    const Case cases[] = {
        {{11, 22, 33}, 3, {33}, {}, {33, 11, 22}, 2},
        {{11, 22, 33}, 3, {22, 33}, {}, {22, 11, 33}, 1},
        {{11, 22, 33}, 3, {11}, {}, {11, 22, 33}, 2},       // the first code is never asked
        {{11, 22, 33}, 3, {33}, {22}, {33, 11, 22}, 2},     // a failed look-up goes on
        {{11, 22, 33, 0}, 2, {33}, {}, {11, 22, 33, 0}, 1}, // only the scanned codes
        {{11}, 1, {11}, {}, {11}, 0},
        {{-99}, 1, {}, {}, {-99}, 0},
        {{11, -98}, 2, {-98}, {}, {11, -98}, 1},           // a marker is no master code
    };
    for (const Case& c : cases) {
        std::vector<int32_t> codes = c.codes;
        int asked = 0;
        moveMasterTraceCodeToFront(codes, c.count, [&](int32_t code) -> std::optional<int32_t> {
            ++asked;
            if (std::find(c.failing.begin(), c.failing.end(), code) != c.failing.end())
                return std::nullopt;
            const bool master = std::find(c.masters.begin(), c.masters.end(), code) != c.masters.end();
            return master ? code : 0;
        });
        EXPECT_EQ(codes, c.after);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(FactoryDataRules, ItemSecondsRoundAHalfToEven)
{
    const std::pair<uint32_t, int32_t> cases[] = {{0, 0}, {499, 0}, {500, 0}, {1500, 2}, {2500, 2}, {2501, 3}, {61000, 61}};
    for (const auto& [ms, s] : cases)
        EXPECT_EQ(itemSeconds(ms), s) << ms;
}

TEST_F(Werksdaten, ALabelWaitingStopsTheStart)
{
    startBus({module(77)});
    printerOn();
    printer.model().setLabelWaiting(true);
    start();
    run();
    EXPECT_TRUE(view.text().contains("Entfernen Sie das Label vom Drucker!")) << view.text().toStdString();
    EXPECT_EQ(moduleNow().serial, 77u);
    EXPECT_FALSE(view.text().contains("Werksdaten schreiben..."));
}

TEST_F(Werksdaten, SpecialRoutineAndFlashStep)
{
    struct Case {
        const char* name;
        int16_t special;
        QString link;
        int16_t routineStatus;
        int16_t flash;
        bool flashOk;
        QString expect;      // part of the pane
        bool finished;       // state 32 ran
    };
    const Case cases[] = {
        {"special routine", 1, "", 0, 0, false, "Special Routine 100000 erfolgreich ausgeführt.", true},
        {"linked routine", 1, "100777", 0, 0, false, "Special Routine 100000 [100777] erfolgreich ausgeführt.", true},
        {"failing routine", 1, "", 6, 0, false, "Fehler beim Ausführen der Special-Routine für 100000:\r\nkaputt", false},
        {"flash step ok", 0, "", 0, 1, true, "Jetzt der Abschluss des Fertigungsartikels:", true},
        {"flash step fails", 0, "", 0, 1, false, "Fehler aufgetreten!", false},
    };
    for (const Case& c : cases) {
        faArticle();
        gFA.Execute_Special_Routine = c.special;
        gFA.Special_Routine_Link = c.link;
        gFA.Flash_Prog_Active = c.flash;
        gFA.Flash_Prog_Artikelnr = QStringLiteral("VA500000");
        QStringList routines;
        setSpecialRoutinePort({[&](const QString& key, QString& err) {
            routines << key;
            if (c.routineStatus != 0)
                err = QStringLiteral("kaputt");
            return c.routineStatus;
        }});
        // the sales article (parametrisation only) runs through its own states; one for
        // another hardware version fails at the module checks
        gVA.VA_Artikelnummer = QStringLiteral("VA500000");
        gVA.Auftrag.MENG = 5;
        gVA.Teilenummer = QStringLiteral("100000");
        gVA.Programm_Disable = 1;
        gVA.Bootloader_ID = QStringLiteral("1F123450");
        gVA.Bootloader_ID_ext = 2;
        gVA.Bootloader_ID_NIBBLE = 0;
        gVA.Programmed_Count = 3;
        gFA.Bootloader_ID = int32_t(0x1FFFFFF0);
        gFA.Bootloader_ID_ext = 2;
        gFA.Bootloader_ID_NIBBLE = 0;
        gFA.Baudrate = 5;
        gFA.Geraetetypnummer = 3;
        gVA.HW_Version = c.flashOk ? QStringLiteral("A") : QStringLiteral("B");
        productionStation().gHWVersionList = QStringList{gVA.HW_Version};
        gVA.Programm_Baudrate = 5;
        gVA.KIV_Codes = 0;
        gVA.KIV_Code_List.assign(1, KIV_CODE_STR{});
        view.lines.clear();
        view.calls.clear();
        bus.reset();
        startBus({module(77)});
        start();
        run(600);
        const QString pane = view.text();
        EXPECT_TRUE(pane.contains(c.expect)) << c.name << "\n" << pane.toStdString();
        EXPECT_EQ(pane.contains("Schreiben der Werksdaten erfolgreich beendet!"), c.finished) << c.name << "\n" << pane.toStdString();
        if (c.special == 1) {
            EXPECT_EQ(routines, QStringList{c.link.isEmpty() ? "100000" : c.link}) << c.name;
        }
        if (c.flash == 1) {
            EXPECT_TRUE(pane.contains("\r\nJetzt wird das Programm geflasht:\r\n")) << c.name;
            EXPECT_EQ(gFA_Mode, 1) << c.name;
            EXPECT_EQ(productionStation().gWerksdatenOnly, 0) << c.name;
            // the order's serial number comes back after the flash step; a finished item
            // moves on to the next one
            EXPECT_EQ(gFA.Seriennummer, c.finished ? 1002 : 1001) << c.name;
        }
        EXPECT_EQ(state(), 0) << c.name;
    }
    resetSpecialRoutinePort();
}

// The production window during production orders: its pane after each order, as screenshots.
class FactoryDataWindow : public Werksdaten {
protected:
    void TearDown() override
    {
        frmProduktion_Unload();
        Werksdaten::TearDown();
    }
    frmProduktion* openWindow()
    {
        gKivMode = 1;
        kiv::wiring::wireProduction();
        gProductionType = 1;   // the window opens in FA mode
        return kivtest::production::openProductionAsNa();
    }
    static void shot(frmProduktion* w, const QString& name)
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + name + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(file));
        std::cout << "[ screenshot ] " << file.toStdString() << std::endl;
    }
};

TEST_F(FactoryDataWindow, ThePaneAfterEachOrder)
{
    frmProduktion* w = openWindow();
    ASSERT_TRUE(w);
    loadOrder(kivtest::profiles::sequencerVaOrder());   // the window starts without an order
    faArticle();
    startBus({module(77)});
    printerOn();
    struct Order {
        const char* shot;
        std::function<void()> setup;
        QString expect;
    };
    const Order orders[] = {
        {"frmProduktion_fa_written", [] {}, "Schreiben der Werksdaten erfolgreich beendet!"},
        {"frmProduktion_fa_again", [] { gFA.Seriennummer = 1002; }, "S/N: 1001  [1001]"},
        {"frmProduktion_fa_label_waiting", [this] { printer.model().setLabelWaiting(true); },
         "Entfernen Sie das Label vom Drucker!"},
    };
    for (const Order& o : orders) {
        o.setup();
        start();
        run();
        const QString pane = w->logPane()->toPlainText();
        EXPECT_TRUE(pane.contains(o.expect)) << o.shot << "\n" << pane.toStdString();
        shot(w, QString::fromLatin1(o.shot));
    }
}

// The log store on each back-end, the test server's PostgreSQL among them, as several
// stations share it: the modules of an order are logged there and counted from there.
class WerksdatenOnStore : public Werksdaten, public ::testing::WithParamInterface<Backend> {
protected:
    Backend logBackend() const override { return GetParam(); }
};

TEST_P(WerksdatenOnStore, TwoModulesOfTheOrderAreLoggedAndCountedInTheStore)
{
    startBus({module(77)});
    start();
    run();
    EXPECT_TRUE(finished()) << view.text().toStdString();
    EXPECT_EQ(loggedRows(1001), 1);

    bus.reset();
    view.lines.clear();
    startBus({module(78)});
    start();
    run();
    EXPECT_TRUE(view.redLines().isEmpty()) << view.text().toStdString();
    EXPECT_TRUE(finished()) << view.text().toStdString();
    EXPECT_EQ(moduleNow().serial, 1002u);
    EXPECT_EQ(loggedRows(1002), 1);
    EXPECT_EQ(gFA.Stueck_Geloggt, 2);

    // the order taken again: its count and next serial number come from the store
    gFA = WERKSDATEN_STR{};
    loadFa();
    EXPECT_EQ(gFA.Stueck_Geloggt, 2);
    EXPECT_EQ(gFA.Seriennummer, 1003);
}

// A log server that freezes or stops while the module is written: the item ends within the
// store's bounds with the log error, the module neither logged nor counted; once the server
// answers again the same module is logged.
class WerksdatenOnServer : public Werksdaten {
protected:
    Backend logBackend() const override { return Backend::OdbcPostgres; }
};

TEST_F(WerksdatenOnServer, ALogServerThatFreezesOrStopsDuringTheItemEndsItUnlogged)
{
    const auto pg = kivtest::factory::pgServer();
    ASSERT_TRUE(pg);
    for (const auto mode : {kivtest::TcpProxy::Mode::Freeze, kivtest::TcpProxy::Mode::Stop}) {
        const char* name = mode == kivtest::TcpProxy::Mode::Freeze ? "frozen" : "stopped";
        kivtest::TcpProxy relay(uint16_t(pg->port.toUInt()));
        ASSERT_NE(relay.port(), 0);
        QString setting = log.setting();
        setting.replace("Port=" + pg->port + ";", "Port=" + QString::number(relay.port()) + ";");
        ASSERT_NE(setting, log.setting());
        gLogdatenbank_Path = setting;
        const int16_t before = gFA.Stueck_Geloggt;
        const int32_t serial = gFA.Seriennummer;

        bus.reset();
        view.lines.clear();
        startBus({module(77)});
        start();
        bool cut = false;
        QElapsedTimer t;
        // the server goes when the module is written and compared, before its run is logged
        run(400, [&](int) {
            if (!cut && state() == PA_WERKSDATEN_FINISH) {
                relay.setMode(mode);
                cut = true;
                t.start();
            }
        });
        ASSERT_TRUE(cut) << name << "\n" << view.text().toStdString();
        EXPECT_EQ(state(), 0) << name;
        EXPECT_LT(t.elapsed(), 45000) << name;
        const QString red = view.redLines().join(QString());
        EXPECT_TRUE(red.startsWith("Fehler beim Loggen der Werksdaten:\r\n")) << name << "\n" << red.toStdString();
        EXPECT_GT(red.size(), QString("Fehler beim Loggen der Werksdaten:\r\n").size() + 2) << name << ": the cause is named";
        EXPECT_FALSE(view.text().contains(pg->password)) << name;
        EXPECT_FALSE(finished()) << name;
        EXPECT_EQ(gFA.Stueck_Geloggt, before) << name;
        EXPECT_EQ(loggedRows(serial), 0) << name << ": nothing half written";

        // the server back: the same module is logged
        relay.setMode(kivtest::TcpProxy::Mode::Pass);
        gLogdatenbank_Path = log.setting();
        bus.reset();
        view.lines.clear();
        startBus({module(77)});
        start();
        run();
        EXPECT_TRUE(finished()) << name << "\n" << view.text().toStdString();
        EXPECT_EQ(loggedRows(int32_t(moduleNow().serial)), 1) << name;
        EXPECT_EQ(gFA.Stueck_Geloggt, before + 1) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, WerksdatenOnStore, ::testing::Values(Backend::Sqlite, Backend::OdbcPostgres),
                         [](const auto& info) { return kivtest::factory::backendName(info.param); });

} // namespace
