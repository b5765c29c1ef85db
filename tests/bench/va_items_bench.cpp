// Sales-order items per hour with one simulated HCS08 module: a download article unpaced
// and paced at 125 kbit/s, a CANopen article and a parametrise-only article. Beside each,
// the floor the states' own waits set (the ticks, two scans, 1 s after a download, the
// download at the bus rate, the log writes) and the overhead per item beyond it.
#include "can/can_globals.h"
#include "factorydb/factorydb_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/s19/s0_header.h"
#include "records/production_globals.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/sequencer/va_states.h"
#include "production/station/production_station.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/item_run.h"
#include "tests/common/flash_bus.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/sql_script.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QCoreApplication>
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

// Stamped on the program file and also written into the article data, so the two agree.
const QDateTime kFileTime{QDate(2026, 2, 1), QTime(8, 30, 15)};

// The folder is deleted together with this object, so it has to outlive the runs. The two paths
// are filled in by main, since they depend on the folder.
struct Stores {
    QTemporaryDir dir;
    QString log, s19;
};

// Builds the program file from two S0 header records, the data records and an end record, then
// sets its modification time. The drawing number, part number and hardware version in the first
// header match those that prepare() gives the article; change them together.
void writeS19(const QString& path, int bytes)
{
    QByteArray text;
    for (const char* t : {"KIV-Check>>>Z-200;100000<<<A", "KIV-ProgData>>>125k"}) {
        QString r;
        s19_Generate_S0(QString::fromLatin1(t), r);
        text += r.toLatin1() + "\r\n";
    }
    for (const flashtest::Record& r : flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, bytes)) {
        const QByteArray b = flashtest::blockOf(r);
        // The first two characters of a block are the record type and stay as text; the bytes
        // after them are written as hex digits.
        text += b.left(2) + b.mid(2).toHex().toUpper() + "\r\n";
    }
    // End record: byte count 03, address 0000, checksum FC, which is FF minus 03.
    text += "S9030000FC\r\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    // The time is set after the written data has been closed, as a later write would move it
    // again. ReadWrite opens the file without truncating it, which WriteOnly would do.
    f.open(QIODevice::ReadWrite);
    f.setFileTime(kFileTime, QFileDevice::FileModificationTime);
}

// Puts the program into the same starting state for each configuration and then describes the
// article. The resets come first because they would otherwise wipe the hooks and values set below;
// the caller builds its bus afterwards.
void prepare(Stores& s, bool download, bool canOpen)
{
    kivtest::resetAllState();
    kivtest::profiles::language(1);
    gProductionLogOff = 0;
    gProductionActive = 1;   // no test-bench question
    kiv::automaton::resetAutomatonGlobals();
    kiv::automaton::resetAutomatonPort();
    kiv::automaton::canAutomaton().reset();
    auto& h = kiv::automaton::automatonPort();
    // The hooks are replaced after the port's reset: no external process is started before the
    // exit, and the automaton runs silently.
    h.preExitProcess = [](int16_t, const QString&) {};
    h.silentMode = [] { return true; };
    h.flashCmdMode = [] { return false; };
    auto& a = produktionAutomatic();
    a.reset();
    gFA_Mode = 0;
    gLogdatenbank_Path = QStringLiteral("sqlite:") + s.log;
    gVA.VA_Artikelnummer = QStringLiteral("VA500000");
    gVA.Auftrag.ANR = QStringLiteral("VA261234");
    gVA.Auftrag.MENG = 10000;
    gVA.Teilenummer = QStringLiteral("100000");
    gVA.HW_Version = QStringLiteral("A");
    productionStation().gHWVersionList = QStringList{QStringLiteral("A")};
    // The switch is inverted: 1 means that the article has no download.
    gVA.Programm_Disable = download ? 0 : 1;
    gVA.Programmcode_Name = QStringLiteral("prog.s19");
    gVA.Programmcode_Pfad = s.dir.path();
    gVA.Programmcode_DateTime = kFileTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    gVA.Programm_Baudrate = 5;
    gVA.Programm_SW_Version = QStringLiteral("2.4");
    gVA.Zeichnungsnummer = QStringLiteral("Z-200");
    gVA.Modulname = QStringLiteral("Steuergerät Z");
    // The same identifier is held as hex text here, as a number in gFA below and in the simulated
    // module in main. All three have to agree for the module to be found.
    gVA.Bootloader_ID = QStringLiteral("1F123450");
    gVA.Bootloader_ID_ext = 2;
    gVA.Bootloader_CAN_Bus = 1;
    gVA.CANopen_Active = canOpen ? 1 : 0;
    gVA.KIV_Codes = 0;
    gVA.KIV_Code_List.assign(1, KIV_CODE_STR{});
    gFA.Teilenummer = QStringLiteral("100000");
    gFA.Bootloader_ID = int32_t(0x1F123450);   // the module answers to it from the start
    gFA.Bootloader_ID_ext = 2;
    gFA.Baudrate = 5;
    // Equal to the device type that main gives the simulated module.
    gFA.Geraetetypnummer = 3;
    gUser.Name = QStringLiteral("Bench");
}

using kivtest::ItemTimes;

// Averages the items of one configuration and compares the mean with the time the states' own
// waits need. The list must not be empty, because its size is a divisor.
void report(const char* what, const std::vector<ItemTimes>& items, bool download)
{
    double total = 0, downloadMs = 0, logMs = 0, ticks = 0;
    int ok = 0;
    for (const ItemTimes& i : items) {
        total += i.totalMs;
        ticks += i.ticks;
        // the download: state 50 beyond its tick and the wait ticks of state 51; the log writes: state 71 beyond its tick
        // (the blocks go out inside the automaton slice after state 50's tick)
        downloadMs += (i.perState.count(51) ? i.perState.at(51) : 0.0) +
                      (i.perState.count(50) ? i.perState.at(50) - 100.0 : 0.0);
        // A state that was never entered adds nothing. With 160 ms in state 71, the 100 ms tick is
        // taken off and 60 ms count as log writing.
        logMs += i.perState.count(71) ? i.perState.at(71) - 100.0 : 0.0;
        ok += i.ok ? 1 : 0;
    }
    const double n = double(items.size());
    const double perItem = total / n / 1000.0;
    // Fixed waits come to 1.2 + 0.7 = 1.9 s. A parametrise-only item with 0.1 s of log writes has
    // a floor of 2.0 s; if it takes 2.3 s, the overhead is 0.3 s and the rate about 1,565 items
    // per hour.
    const double floor = 1.2 + 2 * 0.35 + (download ? 1.0 + downloadMs / n / 1000.0 : 0.0) + logMs / n / 1000.0;
    std::printf("%-44s %6.0f items/h  %.2f s/item (%.0f ticks)  floor %.2f s  overhead %.2f s (target <= 0.5 s)  "
                "%d/%d ok\n",
                what, 3600.0 / perItem, perItem, ticks / n, floor, perItem - floor, ok, int(items.size()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);   // the download end beeps
    Stores s;
    s.log = s.dir.filePath(QStringLiteral("log.db"));
    s.s19 = s.dir.filePath(QStringLiteral("prog.s19"));
    // The log tables are created once, and the four configurations then write to the same
    // database.
    kivtest::runSqlOnFile(s.log, kivtest::sqlScriptOf(QStringLiteral("factorydb/schema/log_sqlite.sql")));
    writeS19(s.s19, 4096);
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        kiv::prompt::Answer a;
        // The low three bits of the style hold the button set. OK/Cancel boxes are answered with
        // OK, the others with Yes.
        a.button = (r.style & 7) == kiv::prompt::OkCancel ? kiv::prompt::Ok : kiv::prompt::Yes;
        return a;
    });
    const int items = 5;
    // One measured case: the printed label, whether the article has a download, whether it uses
    // CANopen, and whether the bus is slowed to its real bit rate.
    struct Config {
        const char* what;
        bool download, canOpen, pace;
    };
    for (const Config& c : {Config{"download article, unpaced", true, false, false},
                            Config{"download article, paced at 125 kbit/s", true, false, true},
                            Config{"CANopen article, unpaced", true, true, false},
                            Config{"parametrise-only article, unpaced", false, false, false}}) {
        prepare(s, c.download, c.canOpen);
        kiv::sim::ModuleConfig m = kivtest::modsimModule(5000, 0x1F123450, true, 0);
        m.deviceType = 3;
        m.partNumber = QStringLiteral("100000");
        m.hwVersion = QStringLiteral("A");
        m.productionOrder = QStringLiteral("FA250001");
        // A download article meets a module with software 1.0 where the article asks for 2.4, and
        // the module reports 2.4 after the download. The parametrise-only article finds 2.4 from
        // the start.
        m.swVersion = c.download ? QStringLiteral("1.0") : QStringLiteral("2.4");
        m.downloadSwVersion = QStringLiteral("2.4");
        m.canOpenNode = c.canOpen ? 5 : 0;
        kivtest::ModsimBus bus({m}, 5, c.pace);
        if (!bus.ok()) {
            std::printf("bus: %s\n", qPrintable(bus.error()));
            return 1;
        }
        gCanChannelOpen[0] = -1;
        // the CANopen prompt is answered by restarting the module
        kiv::prompt::setScriptedHandler([&bus](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a;
            a.button = (r.style & 7) == kiv::prompt::OkCancel ? kiv::prompt::Ok : kiv::prompt::Yes;
            if ((r.style & 7) == kiv::prompt::OkCancel) {
                const uint64_t now = bus.host().nowMs();
                bus.withModule(0, [&](kiv::sim::SimModule& mod) {
                    mod.powerOff();
                    mod.powerOn(now);
                });
            }
            return a;
        });
        std::vector<ItemTimes> times;
        for (int i = 0; i < items; ++i) {
            const uint32_t serial = 5000 + uint32_t(i);
            // The item's log row is written before the item runs and carries the same production
            // order and part number as the module.
            kivtest::runSqlOnFile(s.log, {QStringLiteral("INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"TestArt\", \"IDNR\", \"Retest\") "
                                          "VALUES ('100000', 'FA250001', 'Manuell', %1, 0)")
                               .arg(serial)});
            // One module plays the five items by taking a new serial number, high byte first: 5001
            // is 0x1389, so bytes 5 to 7 become 00, 13 and 89.
            bus.withModule(0, [&](kiv::sim::SimModule& mod) {
                mod.eeprom()[5] = char((serial >> 16) & 0xFF);
                mod.eeprom()[6] = char((serial >> 8) & 0xFF);
                mod.eeprom()[7] = char(serial & 0xFF);
            });
            times.push_back(kivtest::runProductionItem());
        }
        report(c.what, times, c.download);
    }
    // The last handler still refers to a bus that no longer exists, so it is removed.
    kiv::prompt::clearScriptedHandler();
    return 0;
}
