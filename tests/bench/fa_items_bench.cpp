// Production-order items per hour: one simulated module found by the default identifier,
// written, restarted through the prompt, found again, compared, logged into a SQLite log
// store and labelled on the network printer simulator. Beside it, the floor the states' own
// waits set (the ticks, two scans, a status query's quiet time) and the time of the log
// writes and the label job beyond their tick.
#include "can/can_globals.h"
#include "factorydb/factorydb_globals.h"
#include "factorydb/operators/label_def.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "production/printer/label_printer.h"
#include "records/production_globals.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/station/production_station.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "sim/printer/label_printer_sim.h"
#include "tests/common/all_state.h"
#include "tests/common/item_run.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/sql_script.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <cstdio>
#include <map>

namespace {

using kiv::production::produktionAutomatic;

// Brings the shared state to a known start. The full reset comes first because it would undo the
// settings that follow, and the ini directory and file name are set before the printer port is
// written as a key. The two store paths carry the "sqlite:" prefix that selects the embedded
// store.
void prepare(const QString& appDir, const QString& logFile, const QString& labelFile, quint16 printerPort)
{
    kivtest::resetAllState();
    kivtest::profiles::language(1);
    gProductionLogOff = 0;
    gProductionActive = 1;
    gAppPath = appDir;
    gIniFileName = QStringLiteral("KIV_Tevarin.ini");
    INI_Write_Key("Production", "ProductionTcpDruckerPort", QString::number(printerPort));
    kiv::automaton::resetAutomatonGlobals();
    kiv::automaton::resetAutomatonPort();
    kiv::automaton::canAutomaton().reset();
    auto& h = kiv::automaton::automatonPort();
    h.preExitProcess = [](int16_t, const QString&) {};
    // Silent mode is reported as on and command-line flashing as off, so the automaton takes the
    // path of a production run.
    h.silentMode = [] { return true; };
    h.flashCmdMode = [] { return false; };
    produktionAutomatic().reset();
    gLogdatenbank_Path = QStringLiteral("sqlite:") + logFile;
    gProbatixdatenbank_Path = QStringLiteral("sqlite:") + labelFile;
    gUser.Name = QStringLiteral("Bench");
}

// Fills in the order data for one item; between items only the serial number differs. Several
// fields have partners in main: the bootloader identifier and rate number 5 match the simulated
// module and its bus, and label type 1 matches the L_Typ of the label rows. Changing one side
// alone breaks the match.
void article(int32_t serial)
{
    gFA_Mode = 1;
    gFA.Fertigungsauftrag = QStringLiteral("FA250001");
    gFA.Stueck = 100000;
    gFA.Teilenummer = QStringLiteral("100000");
    gFA.Zeichnungsnummer = QStringLiteral("Z-100");
    gFA.Bezeichnung = QStringLiteral("Platine 0");
    gFA.HW_Version = QStringLiteral("A");
    gFA.Pruefdatum = QStringLiteral("16.12.26");
    gFA.Modulname = QStringLiteral("Modul 100000");
    gFA.Seriennummer = serial;
    gFA.Trace_Codes = 0;
    gFA.Trace_Code_List = {0};
    gFA.Label_Typ = QStringLiteral("1");
    gFA.Label_Anzahl = QStringLiteral("1");
    gFA.Bootloader_ID = int32_t(0x1FFFFFF0);
    gFA.Bootloader_ID_ext = 2;
    gFA.Bootloader_ID_NIBBLE = 0;
    gFA.Baudrate = 5;
    gFA.Geraetetypnummer = 3;
}

using kivtest::ItemTimes;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("log.db"));
    const QString labelFile = dir.filePath(QStringLiteral("probatix.db"));
    kivtest::runSqlOnFile(logFile, kivtest::sqlScriptOf(QStringLiteral("factorydb/schema/log_sqlite.sql")));
    QStringList labelRows = kivtest::sqlScriptOf(QStringLiteral("factorydb/schema/probatix_sqlite.sql"));
    // The position in this list gives the variable number, counted from 1: number 2 is KIV_TNR and
    // number 4 is KIV_IDNrn. The label lines below refer to these numbers, so reordering the names
    // changes what is printed.
    const char* names[] = {"KIV_ANR", "KIV_TNR", "KIV_LP_IDX", "KIV_IDNrn", "KIV_DATUM_AKT"};
    for (int i = 0; i < 5; ++i)
        labelRows << QStringLiteral("INSERT INTO \"L_Var_Kenner_Def\" (\"L_Var_Kenner\", \"L_Var_Beschreibung\") "
                                    "VALUES (%1, '%2')")
                         .arg(i + 1)
                         .arg(QString::fromLatin1(names[i]));
    // The second text of each pair goes into the statement as raw SQL, which is why the numbers
    // bring their own quotes and NULL has none.
    const std::pair<const char*, const char*> lines[] = {{"^XA", "NULL"}, {"^FD", "'2'"}, {"^SN", "'4'"}, {"^XZ", "NULL"}};
    // Raised before use, so the four label lines are stored with the order numbers 1 to 4.
    int order = 0;
    for (const auto& [commands, kenner] : lines)
        labelRows << QStringLiteral("INSERT INTO \"L_Definition\" (\"L_Typ\", \"DruckerTyp\", \"L_Reihenfolge\", "
                                    "\"L_Commands\", \"L_Var_Kenner\") VALUES (1, 1, %1, '%2', %3)")
                         .arg(++order)
                         .arg(QString::fromLatin1(commands), QString::fromLatin1(kenner));
    if (!kivtest::runSqlOnFile(labelFile, labelRows))
        return 1;

    // The simulator has to exist before prepare runs, because its port number is written into the
    // settings there.
    kiv::sim::TcpPrinterSim printer;
    prepare(dir.path(), logFile, labelFile, printer.port());
    // Starting at -1 means that an initialisation which leaves the status untouched counts as a
    // failure.
    int16_t status = -1;
    gProductionDruckerType = 1;
    kiv::production::labelPrinter().Init_TCP_Interface_Drucker(QStringLiteral("127.0.0.1"), status);
    // Reading the label variables needs the label store's path from prepare and the rows inserted
    // above, so it cannot move further up.
    if (status != 0 || DB_ADO_Probatix_Init_Label_Kenner() != 0) {
        std::printf("printer or label variables not ready (%d)\n", int(status));
        return 1;
    }
    productionStation().gPrinterActive = 1;

    const int items = 5;
    std::vector<ItemTimes> times;
    // Every item gets a new bus with a freshly made module, so the second item finds the same
    // starting conditions as the first and not a module already written.
    for (int i = 0; i < items; ++i) {
        kivtest::ModsimBus bus({kivtest::modsimModule(77, 0x1FFFFFF0, true, 0)}, 5);
        if (!bus.ok()) {
            std::printf("bus: %s\n", qPrintable(bus.error()));
            return 1;
        }
        gCanChannelOpen[0] = -1;
        // the restart prompt is answered by restarting the module
        kiv::prompt::setScriptedHandler([&bus](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a;
            // The low three bits of the style hold the set of buttons, as in a Windows message
            // box. An OK/Cancel prompt is taken for the restart prompt and answered with Ok; any
            // other prompt gets Yes.
            a.button = (r.style & 7) == kiv::prompt::OkCancel ? kiv::prompt::Ok : kiv::prompt::Yes;
            if ((r.style & 7) == kiv::prompt::OkCancel) {
                // The module is switched on with the host's current time, so its own timing starts
                // from the moment of the restart and not from the start of the bus.
                const uint64_t now = bus.host().nowMs();
                bus.withModule(0, [&](kiv::sim::SimModule& m) {
                    m.powerOff();
                    m.powerOn(now);
                });
            }
            return a;
        });
        article(1001 + i);
        // The printer model keeps what it has received, so it is emptied before each item;
        // otherwise the line count below would include earlier labels.
        printer.model().clear();
        ItemTimes t = kivtest::runProductionItem();
        // An item counts as good only if its run succeeded and the printer received exactly four
        // lines, one for each L_Definition row inserted above. Adding a row there means changing
        // this number.
        t.ok = t.ok && printer.model().jobLines().size() == 4;
        times.push_back(t);
        // The automaton outlives the loop pass while the bus does not, so it is reset while this
        // item's bus still exists.
        kiv::automaton::canAutomaton().reset();
    }
    // The handler holds a reference to the bus of its loop pass. Each pass installs a new one
    // before its item runs, and the last is removed here, so no prompt can reach a bus that is
    // gone.
    kiv::prompt::clearScriptedHandler();

    // Sums over all items, good or not. For state 32 its own 100 ms tick is taken off; an item
    // that never reached that state adds 0 but still counts in the average.
    double total = 0, ticks = 0, finish = 0;
    int ok = 0;
    for (const ItemTimes& t : times) {
        total += t.totalMs;
        ticks += t.ticks;
        // state 32: the log writes, the read-back and the label job beyond its tick
        finish += t.perState.count(32) ? t.perState.at(32) - 100.0 : 0.0;
        ok += t.ok ? 1 : 0;
    }
    const double n = double(times.size());
    // Milliseconds become seconds per item: 10,000 ms over five items give 2 s each, or 1,800
    // items an hour.
    const double perItem = total / n / 1000.0;
    // the rough sum of the states' own waits: 9 ticks, two scans, the quiet time of one query
    const double floor = 0.9 + 2 * 0.35 + 0.2;
    // The floor comes to 0.9 + 0.7 + 0.2 = 1.8 s, which would allow 2,000 items an hour. Failed
    // items show only in the last count; the exit code stays 0.
    std::printf("production-order item, TCP printer: %6.0f items/h  %.2f s/item (%.0f ticks)  floor %.2f s "
                "(9 ticks, two scans, one status query)  state 32 beyond its tick %.2f s  %d/%d ok\n",
                3600.0 / perItem, perItem, ticks / n, floor, finish / n / 1000.0, ok, int(times.size()));
    // The label printer object outlives main's locals, so it is reset while the simulator it is
    // connected to still exists.
    kiv::production::resetLabelPrinter();
    return 0;
}
