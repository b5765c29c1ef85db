// Bus scan figures on the virtual bus against the simulator: scan time for 0, 1, 10 and
// 100 modules, unpaced and paced at 125 kbit/s, ticked every 10 ms (the poll timer) and
// as fast as the loop goes; the prescribed listening and end waits shown apart.
#if __has_include("can/transport/virtual_bus_hub.h")
#include "windows/main/wiring.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "shell/prompt/prompt.h"
#include "sim/sim_bulk.h"
#include "tests/common/modsim_bus.h"

#include <QElapsedTimer>
#include <QThread>
#endif
#include <QCoreApplication>
#include <cstdio>

#if __has_include("can/transport/virtual_bus_hub.h")
namespace {

// Figures of one run. They keep their zeros when the bus cannot be set up, since runScan fills
// them only after its scan loop.
struct Figures {
    double totalMs = 0;
    int found = 0;
    uint64_t frames = 0;
};

// Runs one scan from a clean state. False means either that the bus did not come up or that the
// scan was still going after 60 s; in the second case out is filled all the same.
bool runScan(int modules, bool pace, int tickMs, Figures& out)
{
    // The automaton keeps its state in globals that outlive a run, so they are reset first. The
    // two empty hooks come after wireAutomaton, so the wiring cannot replace them.
    kiv::protocol::resetProtocolGlobals();
    kiv::automaton::resetAutomatonGlobals();
    kiv::wiring::wireAutomaton();
    auto& a = kiv::automaton::canAutomaton();
    a.reset();
    kiv::automaton::automatonPort().preExitProcess = [](int16_t, const QString&) {};
    kiv::automaton::automatonPort().resetComplete = [](int16_t) {};
    kiv::sim::ModuleConfig base = kivtest::modsimModule(1);
    // With no module a lone OLD module keeps the bus host busy without answering.
    std::vector<kiv::sim::ModuleConfig> mods = kiv::sim::bulkModules(base, modules, 1000, 3);
    if (mods.empty()) {
        kiv::sim::ModuleConfig old;
        old.generation = kiv::sim::Generation::Old;
        mods.push_back(old);
    }
    kivtest::ModsimBus bus(mods, 5, pace);
    if (!bus.ok()) {
        std::fprintf(stderr, "bus: %s\n", qPrintable(bus.error()));
        return false;
    }
    // Taken before the scan starts, so that frames counted during set-up are subtracted at the
    // end.
    const uint64_t framesBefore = bus.host().framesIn() + bus.host().framesOut();
    QElapsedTimer t;
    t.start();
    SetBootloaderIDs_Scan(int32_t(base.blId), 1, 0);
    // A return of gCanState to 0 ends the loop. The sleep follows the tick's own work, so 10 ms is
    // the least distance between ticks, and the sleep after the last tick still counts in totalMs.
    while (gCanState != 0 && t.elapsed() < 60000) {
        a.tick();
        QCoreApplication::processEvents();
        if (tickMs > 0)
            QThread::msleep(unsigned(tickMs));
        else
            QThread::usleep(200);
    }
    out.totalMs = t.nsecsElapsed() / 1e6;
    out.found = gModCount;
    out.frames = bus.host().framesIn() + bus.host().framesOut() - framesBefore;
    return gCanState == 0;
}

} // namespace
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
#if __has_include("can/transport/virtual_bus_hub.h")
    // Answers every prompt with 1, so no run stops to wait for a person.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { return kiv::prompt::Answer{1}; });
    const double listenMs = 200;
    const double endMs = 150;
    const double bitMs = 1000.0 / 125000.0;
    const double frameBits = 67.0 + 64.0;   // extended frame, 8 bytes, no stuffing: upper bound
    std::printf("prescribed waits: listen %.0f ms, end %.0f ms after the last module (none on an empty bus)\n",
                listenMs, endMs);
    std::printf("%-11s %-8s %7s %6s %10s %8s %12s %14s\n", "bus", "tick", "modules", "found", "total ms",
                "frames", "bus ms(max)", "rest ms/module");
    for (int tick : {10, 0}) {
        for (bool pace : {false, true}) {
            for (int n : {0, 1, 10, 100}) {
                Figures f;
                // The first run that fails ends the program with 1; rows printed before it stand.
                if (!runScan(n, pace, tick, f)) {
                    std::fprintf(stderr, "scan of %d modules did not end\n", n);
                    return 1;
                }
                const double fixed = listenMs + (n > 0 ? endMs : 0);
                // One frame is 131 bits of 0.008 ms, about 1.05 ms, so 100 frames count as 104.8
                // ms. Unpaced runs have no bus time to take off.
                const double busMs = pace ? double(f.frames) * frameBits * bitMs : 0;
                // What remains per module after waits and bus time: 10 unpaced modules in 600 ms
                // give (600 - 350) / 10 = 25 ms. An empty bus has no module to divide by, so its
                // whole remainder is shown.
                const double rest = n > 0 ? (f.totalMs - fixed - busMs) / n : f.totalMs - fixed;
                std::printf("%-11s %-8s %7d %6d %10.1f %8llu %12.1f %14.2f\n", pace ? "paced 125k" : "unpaced",
                            tick ? "10 ms" : "free", n, f.found, f.totalMs, (unsigned long long)f.frames, busMs,
                            rest);
            }
        }
    }
#else
    std::printf("no virtual bus in this build\n");
#endif
    return 0;
}
