// EEPROM values and burn-in figures on the virtual bus against the simulator: the whole
// EEPROM read and written (HCS08 2048 B, HCS12 3072 B) paced at 125 kbit/s, 500 kbit/s and
// 1 Mbit/s beside the bus-time bound of the frames exchanged; a 3,072-line listing shown;
// stop, start and erase runs over 20 and 271 modules (ticks, work time beside the 500 ms a
// tick floor, longest stall) and a flash run over 20 modules paced at 125 kbit/s.
#include "flasher/automaton/automaton_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "service/burnin/burnin_machine.h"
#include "windows/service/eeprom/eeprom_values.h"
#include "windows/service/eeprom/frm_eeprom_values.h"
#include "service/moduledata/module_access.h"
#include "windows/main/wiring.h"
#include "shell/settings/settings_flasher.h"
#include "flasher/protocol/command_table.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "sim/sim_bulk.h"
#include "tests/common/flash_bus.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Bits of an extended frame with 8 data bytes, inter-frame space included, no stuffing.
constexpr double kFrameBits = 67.0 + 8.0 * 8;

// Stands in for the module selection, so the EEPROM service sees a selected module without any
// window. The family field takes the simulator's family number, cast to int16_t in eepromFigures.
struct BenchAccess : kiv::service::ModuleAccess {
    int16_t family = 2;
    bool moduleSelected() const override { return true; }
    int16_t controllerFamily() const override { return family; }
};

// Points the flasher's message address at the simulated module. The bytes go to DATA[2] to
// DATA[5]; the last three, 1, 2 and 3, are those of the number 0x010203 that eepromFigures gives
// its module, so the two must be changed together.
void addressModule()
{
    SetBootloaderIDs(0x1FFFFFF0, 1, 0);
    const uint8_t a[4] = {3, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        gMsgAddress.DATA[2 + i] = a[i];
    gModSelectFlag = 1;
}

int eepromFigures(int baudNumber, double bitRate, const char* name)
{
    // Each family gets fresh protocol globals, its own bus and its own service object, so nothing
    // read or written for HCS08 carries over into the HCS12 figures.
    for (auto family : {kiv::sim::Family::HCS08, kiv::sim::Family::HCS12}) {
        kiv::protocol::resetProtocolGlobals();
        auto module = kivtest::modsimModule(0x010203);
        module.family = family;
        // The application and the bootloader of the module both use the bus's rate number, so the
        // module stays reachable in either state.
        module.appBaud = baudNumber;
        module.blBaud = baudNumber;
        kivtest::ModsimBus bus({module}, baudNumber, true);
        if (!bus.ok()) {
            std::fprintf(stderr, "bus: %s\n", qPrintable(bus.error()));
            return 1;
        }
        addressModule();
        BenchAccess access;
        access.family = int16_t(family);
        // The service gets a pointer to a local object. It is set only after the bus has come up,
        // and is cleared at the end of each pass before access goes out of scope; a new early
        // return between the two would have to clear it as well.
        kiv::service::setModuleAccess(&access);
        kiv::eeprom::EepromValuesService svc;
        svc.Form_Load();
        const int bytes = family == kiv::sim::Family::HCS12 ? 3072 : 2048;
        svc.c.address = "0";
        svc.c.length = QString::number(bytes);
        const double bitMs = 1000.0 / bitRate;
        // Prints one figure beside its bound, counting each frame as a full 131 bits. Reading 2048
        // B takes 512 frames, 67,072 bits, so at 125 kbit/s (0.008 ms a bit) the bound is 536.6 ms
        // or about 3,817 B/s. The bytes parameter hides the outer variable on purpose of use: the
        // write covers fewer bytes than the read.
        auto report = [&](const char* what, int bytes, double ms, uint64_t frames, double boundFrames, bool ok) {
            const double boundMs = boundFrames * kFrameBits * bitMs;
            std::printf("%-5s %-6s %-6s %5d B  %8.1f ms  %7.0f B/s   bound %7.0f B/s (%5.0f frames, %.1f ms); "
                        "%llu frames seen%s\n",
                        name, family == kiv::sim::Family::HCS12 ? "HCS12" : "HCS08", what, bytes, ms,
                        bytes / (ms / 1000.0), bytes / (boundMs / 1000.0), boundFrames, boundMs,
                        static_cast<unsigned long long>(frames), ok ? "" : "  FAILED");
        };
        // The host's frame counters run on over the life of the bus, so each measurement takes the
        // difference from a count made just before it starts.
        uint64_t before = bus.host().framesIn() + bus.host().framesOut();
        QElapsedTimer t;
        t.start();
        svc.cdRead_Click();
        double ms = t.nsecsElapsed() / 1e6;
        // The bound assumes a request and an answer for every 8 bytes: 2048 B give 256 pairs, 3072
        // B give 384. The read counts as good when the value text holds one line break per byte.
        report("read", bytes, ms, bus.host().framesIn() + bus.host().framesOut() - before, 2 * std::ceil(bytes / 8.0),
               svc.c.values.count("\r\n") == bytes);
        // the module takes writes of area 100 in its user area from 0x200 on
        const int userBytes = bytes - 0x200;
        // The write starts at 512, which leaves 1536 B on HCS08 and 2560 B on HCS12. Address and
        // length have to move together, or the range would run past the end of the EEPROM.
        svc.c.address = "0x200";
        svc.c.length = QString::number(userBytes);
        svc.c.value = "0x5A";
        // Any prompt raised during the write is answered with Yes, so the measured time holds no
        // wait for a user.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) {
            kiv::prompt::Answer a;
            a.button = kiv::prompt::Yes;
            return a;
        });
        before = bus.host().framesIn() + bus.host().framesOut();
        t.restart();
        svc.cdWriteAll_Click();
        ms = t.nsecsElapsed() / 1e6;
        bool written = false;
        // The result is checked in the simulated module's own memory rather than by reading it
        // back over the bus. The time is already taken, so the comparison does not count towards
        // it.
        bus.withModule(0, [&](kiv::sim::SimModule& m) { written = m.eeprom().mid(0x200, userBytes) == QByteArray(userBytes, 0x5A); });
        // Writes are reckoned at 6 data bytes a frame, against 8 for reads: 1536 B make 256 pairs,
        // and 2560 B make 427 pairs because the last, partly filled frame is rounded up.
        report("write", userBytes, ms, bus.host().framesIn() + bus.host().framesOut() - before, 2 * std::ceil(userBytes / 6.0),
               written);
        kiv::service::setModuleAccess(nullptr);
    }
    return 0;
}

void listingFigure()
{
    kiv::eeprom::showEepromValuesWindow();
    frmEEPROMValues* w = kiv::eeprom::eepromValuesWindow();
    QString listing;
    // The index is padded to four digits, so entry 5 reads "0005 : Addr 5 => 255" followed by a
    // tab and the hex value. The text is built before the timer starts and is not part of the
    // figure.
    for (int i = 0; i < 3072; ++i)
        listing += QStringLiteral("%1 : Addr %2 => 255\t(0xFF)\n").arg(i, 4, 10, QLatin1Char('0')).arg(i);
    QElapsedTimer t;
    t.start();
    w->tbValues->setPlainText(listing);
    // Handling the pending events inside the timed span brings the window's queued layout and
    // paint work into the figure, not just the setting of the text.
    QCoreApplication::processEvents();
    std::printf("listing of 3072 lines shown in %.1f ms\n", t.nsecsElapsed() / 1e6);
    delete w;
}

// The burn-in machine over the shared state (no window): the automaton is ticked while it
// runs, the machine otherwise.
struct RunFigures {
    // Counts ticks of the burn-in machine only; ticks of the automaton are left out, since the 500
    // ms floor applies to the machine alone.
    int ticks = 0;
    double workMs = 0;
    // Longest single pass of the loop. For an automaton pass this includes its 200 microsecond
    // sleep.
    double longestMs = 0;
    bool ok = false;
};

// Drives one action to its end without waiting out the tick interval, so workMs shows the work
// alone. If the machine refuses to start, the figures stay zero and ok stays false. The loop also
// gives up after 600 s; success is then still judged by the last log line, which must begin with
// the German success text.
RunFigures burnInRun(kiv::burnin::BurnInMachine& m, kiv::burnin::Action action)
{
    RunFigures f;
    auto& a = kiv::automaton::canAutomaton();
    QElapsedTimer all;
    all.start();
    if (!m.startRun(action))
        return f;
    while (m.BurnIn_Phase != 0 && all.elapsed() < 600000) {
        QElapsedTimer t;
        t.start();
        // A nonzero gCanState means the automaton has a job in hand. The machine is not ticked
        // again until that state is back at 0, so the two never advance in the same pass.
        if (gCanState != 0) {
            a.tick();
            QThread::usleep(200);
        } else {
            m.tick();
            ++f.ticks;
        }
        f.longestMs = std::max(f.longestMs, t.nsecsElapsed() / 1e6);
    }
    f.workMs = all.nsecsElapsed() / 1e6;
    f.ok = !m.log.empty() && m.log.back().text.startsWith("Vorgang erfolgreich");
    return f;
}

int burnInFigures(int count)
{
    kiv::protocol::resetProtocolGlobals();
    kiv::automaton::resetAutomatonGlobals();
    kiv::automaton::resetAutomatonPort();
    kiv::automaton::canAutomaton().reset();
    // The port's hooks are replaced by empty ones after resetAutomatonPort, since a later reset
    // would drop them again. The end of an automaton job then has no effect outside the state this
    // bench watches.
    kiv::automaton::automatonPort().preExitProcess = [](int16_t, const QString&) {};
    kiv::automaton::automatonPort().resetComplete = [](int16_t) {};
    kiv::sim::ModuleConfig base = kivtest::modsimModule(1);
    // The last argument is false here, while the EEPROM and flash measurements pass true for their
    // paced bus. These times therefore show the program's work rather than the bus rate.
    kivtest::ModsimBus bus(kiv::sim::bulkModules(base, count, 6001, 1), 5, false);
    if (!bus.ok()) {
        std::fprintf(stderr, "bus: %s\n", qPrintable(bus.error()));
        return 1;
    }
    // The flasher must address the modules by the bootloader identifier of the base configuration
    // from which the bulk modules are made.
    gBootloaderID = int32_t(base.blId);
    gBlMsgType = 1;
    gBootloaderNibble = 0;
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) {
        kiv::prompt::Answer a;
        a.button = kiv::prompt::Yes;
        return a;
    });
    kiv::burnin::BurnInMachine m;
    // The three actions run in this order on one machine and one bus, so each run starts with the
    // modules as the run before left them.
    const struct {
        kiv::burnin::Action action;
        const char* name;
    } runs[] = {{kiv::burnin::StopAll, "stop"}, {kiv::burnin::StartAll, "start"}, {kiv::burnin::EraseAll, "erase"}};
    for (const auto& r : runs) {
        const RunFigures f = burnInRun(m, r.action);
        // The floor is worked out from the tick count, not measured: 40 ticks at 0.5 s give at
        // least 20 s. A failed run is marked in its line, and the next action still runs.
        std::printf("burn-in %-5s %3d modules: %4d ticks, work %8.1f ms, at 500 ms a tick at least %6.1f s, "
                    "longest stall %6.1f ms%s\n",
                    r.name, count, f.ticks, f.workMs, f.ticks * 0.5, f.longestMs, f.ok ? "" : "  FAILED");
    }
    return 0;
}

int flashFigures()
{
    kiv::protocol::resetProtocolGlobals();
    kiv::automaton::resetAutomatonGlobals();
    kiv::automaton::resetAutomatonPort();
    // The download is wired in after the port has been reset and before the two hooks below are
    // emptied, so those two assignments have the last word.
    kiv::wiring::wireDownload();
    kiv::automaton::canAutomaton().reset();
    kiv::automaton::automatonPort().preExitProcess = [](int16_t, const QString&) {};
    kiv::automaton::automatonPort().resetComplete = [](int16_t) {};
    kiv::sim::ModuleConfig base = kivtest::modsimModule(1);
    kivtest::ModsimBus bus(kiv::sim::bulkModules(base, 20, 6001, 1), 5, true);
    if (!bus.ok()) {
        std::fprintf(stderr, "bus: %s\n", qPrintable(bus.error()));
        return 1;
    }
    gBootloaderID = int32_t(base.blId);
    gBlMsgType = 1;
    gBootloaderNibble = 0;
    const auto records = flashtest::dataRecords(kiv::sim::Family::HCS08, 0x8000, 4096);
    const auto blocks = flashtest::blocksFor(kiv::sim::Family::HCS08, records);
    flashtest::readerLeavesBlocks(blocks);   // what the reader leaves for the download
    QTemporaryDir dir;
    kiv::burnin::BurnInMachine m;
    // The machine is given the path of an existing but empty file. The 4096 B image comes from the
    // blocks placed in the download state above, which must therefore be there before the run
    // starts.
    m.s19File = dir.filePath("bench.s19");
    QFile file(m.s19File);
    file.open(QIODevice::WriteOnly);
    file.close();
    const RunFigures f = burnInRun(m, kiv::burnin::FlashAll);
    // Dividing by 20000 turns milliseconds into seconds and shares them among the 20 modules:
    // 100,000 ms are 100 s, or 5 s a module. A change in the module count has to be made here too.
    std::printf("burn-in flash 20 modules (4096 B each) paced 125k: %.1f s, %.2f s a module, %d ticks%s\n",
                f.workMs / 1000.0, f.workMs / 20000.0, f.ticks, f.ok ? "" : "  FAILED");
    kiv::wiring::wireDownload();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A directory already set in the environment wins; otherwise the bin directory beside the
    // executable's own is used.
    if (qEnvironmentVariableIsEmpty("KIV_BIN_DIR"))
        qputenv("KIV_BIN_DIR", (QCoreApplication::applicationDirPath() + "/../bin").toLocal8Bit());
    kivtest::profiles::language(2);
    // A set-up failure in one bus measurement skips the bus measurements after it and becomes the
    // exit code. The listing needs no bus and is shown in any case. A figure marked FAILED does
    // not change the exit code.
    int rc = eepromFigures(5, 125000, "125k");
    if (rc == 0)
        rc = eepromFigures(3, 500000, "500k");
    if (rc == 0)
        rc = eepromFigures(1, 1000000, "1M");
    listingFigure();
    if (rc == 0)
        rc = burnInFigures(20);
    if (rc == 0)
        rc = burnInFigures(271);
    if (rc == 0)
        rc = flashFigures();
    return rc;
}
