// Production sequencer figures: one tick without module commands, the no-module search
// chain of a sales-order item (unpaced and paced at 125 kbit/s) and the time to find a
// module at search 1 and at search 4, each beside its floor.
#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "records/production_globals.h"
#include "production/sequencer/produktion_automatic.h"
#include "production/station/production_station.h"
#include "windows/main/wiring.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

namespace {

using kiv::production::produktionAutomatic;

void prepare()
{
    kivtest::resetAllState();
    kivtest::profiles::language(1);
    gProductionLogOff = 1;
    kiv::automaton::resetAutomatonGlobals();
    kiv::automaton::resetAutomatonPort();
    kiv::automaton::canAutomaton().reset();
    auto& h = kiv::automaton::automatonPort();
    h.preExitProcess = [](int16_t, const QString&) {};
    h.silentMode = [] { return true; };
    h.flashCmdMode = [] { return false; };
    auto& a = produktionAutomatic();
    a.reset();
    a.wait = [](int) {};
    gFA_Mode = 0;
    gVA.VA_Artikelnummer = QStringLiteral("VA500000");
    gVA.Auftrag.MENG = 5;
    gVA.Programm_Disable = 1;
    gVA.Bootloader_ID = QStringLiteral("1F123450");
    gVA.Bootloader_ID_ext = 2;
    gVA.Programm_Baudrate = 4;
    gVA.Last_VA_Value = 3;
    gFA.Bootloader_ID = int32_t(0x1FFFFFF0);
    gFA.Bootloader_ID_ext = 2;
    gFA.Baudrate = 5;
    gFA.Geraetetypnummer = 3;
}

// Runs an item until it ends or the search hands the module to the module checks, with the
// automaton ticked between the steps; ms of real time.
double runItem()
{
    QElapsedTimer t;
    t.start();
    productionStation().gAutomatState = 1;
    int ticks = 0;
    while (productionStation().gAutomatState != 0 && productionStation().gAutomatState != PA_WERKSDATEN_CHECK &&
           ticks < 400) {
        produktion_automatic();
        ++ticks;
        while (gCanState != 0 && t.elapsed() < 20000) {
            kiv::automaton::canAutomaton().tick();
            QCoreApplication::processEvents();
            QThread::usleep(500);
        }
    }
    std::printf("    (%d sequencer ticks)\n", ticks);
    const double ms = double(t.elapsed());
    produktionAutomatic().reset();
    productionStation().gAutomatState = 0;
    return ms;
}

kiv::sim::ModuleConfig module(uint32_t serial, uint32_t id, int baud)
{
    kiv::sim::ModuleConfig c = kivtest::modsimModule(serial, id, true, 0);
    c.blBaud = baud;
    c.appBaud = baud;
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    prepare();

    // one tick of a waiting state
    productionStation().gAutomatState = 3;
    gCanState = 1;
    const int n = 100000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        produktionAutomatic().tick();
    const double perTick = double(t.nsecsElapsed()) / 1e6 / n;
    gCanState = 0;
    productionStation().gAutomatState = 0;
    std::printf("one tick without module commands: %.5f ms (limit 1 ms)\n", perTick);

    // a floor of four scans: 200 ms listening and 150 ms end wait each, plus the ticks
    const double floorChain = 4 * (200 + 150);
    kiv::sim::ModuleConfig bystander = kivtest::modsimModule(999, 0x7E0, false, 0);
    bystander.blBaud = 1;
    bystander.appBaud = 1;
    for (bool pace : {false, true}) {
        prepare();
        kivtest::ModsimBus bus({bystander}, 5, pace);
        if (!bus.ok()) {
            std::printf("bus: %s\n", qPrintable(bus.error()));
            return 1;
        }
        gCanChannelOpen[0] = -1;
        const double ms = runItem();
        std::printf("no-module chain of a VA item%s: %.0f ms (floor %.0f ms plus the ticks)\n",
                    pace ? " paced at 125 kbit/s" : " unpaced", ms, floorChain);
    }
    for (int scan : {1, 4}) {
        prepare();
        kivtest::ModsimBus bus({scan == 1 ? module(77, 0x1FFFFFF0, 5) : module(78, 0x1F123450, 3)}, 5);
        gCanChannelOpen[0] = -1;
        const double ms = runItem();
        std::printf("module found at search %d: %.0f ms (floor %.0f ms plus the ticks)\n", scan, ms,
                    (scan == 1 ? 1 : 4) * (200 + 150.0));
    }
    return 0;
}
