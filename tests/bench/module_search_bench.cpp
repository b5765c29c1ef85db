// Module search figures on the virtual bus against the simulator: the first sweep over the
// eleven baud rates with the common bootloader identifier, on an empty bus and with a
// module at the last rate tried (10k), in normal and slow mode; the prescribed answer
// windows shown apart from the rest (adapter resets, baud changes, sends).
#include "windows/main/wiring.h"
#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/automaton/can_automaton.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "flasher/search/module_search.h"
#include "windows/system/frm_system_show.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "tests/common/modsim_bus.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

namespace {

using kiv::flasher::moduleSearch;

struct Figures {
    double sweepMs = -1;   // from the click to the end of the first sweep
    int rows = 0;          // rows probed
    bool found = false;
};

bool runSweep(bool withModule, bool slow, Figures& out)
{
    kiv::protocol::resetProtocolGlobals();
    kiv::automaton::resetAutomatonGlobals();
    kiv::automaton::resetAutomatonPort();
    kiv::automaton::canAutomaton().reset();
    kiv::flasher::resetSystemWindowServices();
    moduleSearch().reset();
    std::vector<kiv::sim::ModuleConfig> mods;
    if (withModule) {
        kiv::sim::ModuleConfig c = kivtest::modsimModule(0x77);
        c.blBaud = 8;   // 10k
        c.appBaud = 8;
        mods.push_back(c);
    }
    kivtest::ModsimBus bus(mods, 5);
    if (!bus.ok()) {
        std::fprintf(stderr, "bus: %s\n", qPrintable(bus.error()));
        return false;
    }
    CAN_Baud_Table_Init();
    gPeakBaudRate = gCanBaudTable[4].Reg;
    gScanSlow = slow ? 1 : 0;
    kivtest::profiles::language(1);

    QElapsedTimer t;
    int row = 4;
    BlIdControls ids;
    bool done = false;
    kiv::flasher::SearchWindowPort p;
    p.baudRow = [&] { return row; };
    p.selectBaudRow = [&](int r) {
        row = r;
        gPeakBaudRate = gCanBaudTable[size_t(r)].Reg;
        int16_t only = 0;
        QString err;
        CAN_Interface_Baudrate_Change(gPeakBaudRate, only, 0, err);
    };
    p.writeLog = [&](const QString& text) {
        if (text.startsWith(LNG_Get_Text(1804)))
            ++out.rows;
        if (!done && text.startsWith(LNG_Get_Text(1816))) {
            out.sweepMs = t.nsecsElapsed() / 1e6;
            out.found = true;
            done = true;
        }
    };
    p.clearLog = [] {};
    p.idEditor = [&] { return ids; };
    p.setIdEditor = [&](const BlIdControls& c) { ids = c; };
    p.setCanPollEnabled = [](bool) {};
    p.setSearchTimerEnabled = [](bool) {};
    p.scanClick = [] {};
    moduleSearch().setPort(p);
    // The first power-cycle prompt marks the end of the sweep; Cancel ends the search.
    kiv::prompt::setScriptedHandler([&](const kiv::prompt::Request& r) {
        kiv::prompt::Answer a;
        if (!done && r.text == LNG_Get_Text(1835)) {
            out.sweepMs = t.nsecsElapsed() / 1e6;
            done = true;
        }
        a.button = kiv::prompt::Cancel;
        return a;
    });

    t.start();
    moduleSearch().cdSearchModule_Click();
    moduleSearch().Search_Modul_Routine();   // the sweep runs inside this tick
    for (int i = 0; i < 3 && moduleSearch().active(); ++i) {
        moduleSearch().cancel();
        moduleSearch().Search_Modul_Routine();
    }
    moduleSearch().resetPort();
    kiv::prompt::clearScriptedHandler();
    gScanSlow = 0;
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("first sweep of the module search: 11 rates, answer window 200 ms (slow 800 ms) per rate\n");
    std::printf("%-6s %-14s %6s %6s %10s %12s %14s\n", "mode", "bus", "rows", "found", "sweep ms", "windows ms",
                "rest ms/row");
    for (bool slow : {false, true}) {
        for (bool withModule : {false, true}) {
            Figures f;
            if (!runSweep(withModule, slow, f)) {
                std::fprintf(stderr, "the sweep did not end\n");
                return 1;
            }
            // Every row but an answered one waits its whole window.
            const double window = slow ? 800 : 200;
            const double windows = window * (f.found ? f.rows - 1 : f.rows);
            const double rest = f.rows > 0 ? (f.sweepMs - windows) / f.rows : 0;
            std::printf("%-6s %-14s %6d %6s %10.1f %12.0f %14.2f\n", slow ? "slow" : "normal",
                        withModule ? "module at 10k" : "empty", f.rows, f.found ? "yes" : "no", f.sweepMs, windows,
                        rest);
        }
    }
    return 0;
}
