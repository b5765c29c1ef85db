// Relay-matrix figures on the virtual bus against the simulator: the request round trip
// beside its 500 ms time-out, RM_RESTART beside its 1 s floor (1.35 s with a baud change),
// and the relay work of one VA item (connect, restart with the bootloader pin, LED on and
// off, restart, disconnect) as items per hour beside the same item with prompts answered at once.
#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "can/transport/virtual_bus_hub.h"
#include "production/bridge/production_ext.h"
#include "records/production_globals.h"
#include "production/relaymatrix/relay_matrix.h"
#include "production/relaymatrix/relay_matrix_modes.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_production.h"
#include "sim/sim_relay_host.h"
#include "sim/sim_vbus_link.h"
#include "tests/common/all_state.h"
#include "tests/common/modsim_bus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first;
    // it lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiv::wiring::wirePorts();
    kivtest::resetAllState();
    kiv::can::VirtualBusHub hub;
    std::string e;
    // The hub starts before everything else on the bus, because its address goes into KIV_CANHUB
    // and into the links of both simulators.
    if (!hub.start({}, &e)) {
        std::fprintf(stderr, "hub: %s\n", e.c_str());
        return 1;
    }
    setenv("KIV_CANHUB", hub.address().c_str(), 1);
    kiv::can::resetCanGlobals();
    kiv::wiring::wireCanAccess();
    kiv::can::setDriverFolder(kivtest::modsimBinDir());
    kiv::can::driverControl(QStringLiteral("libpcanbasic.so"), QStringLiteral("clear"));
    // Each prompt gets its default answer at once, so no step waits for an operator and the
    // prompted figure further down holds no human time.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    gCanInterface = 5;
    CAN_Baud_Table_Init();

    kiv::sim::SimHost modules(kiv::sim::virtualBusLinks("main", hub.address()));
    modules.withSim([](kiv::sim::Simulator& s) { s.addModule(kivtest::modsimModule(77)); });
    QString err;
    if (!modules.start(err)) {
        std::fprintf(stderr, "modules: %s\n", qPrintable(err));
        return 1;
    }
    // The box keeps company with the module host through a pointer, so modules is declared first
    // and is destroyed after it.
    kiv::sim::RelayMatrixHost box(kiv::sim::virtualBusLinks("progbox", hub.address()), &modules, 0);
    kiv::sim::BoxWiring w;
    w.supply = {3};
    w.ground = {1};
    w.canH = 9;
    w.canL = 2;
    w.hwBl = 7;
    box.withMatrix([&](kiv::sim::SimRelayMatrix& m) { m.setWiring(w); });
    if (!box.start(err)) {
        std::fprintf(stderr, "box: %s\n", qPrintable(err));
        return 1;
    }
    int16_t ch1 = 1, ch0 = 0;
    int32_t actual = 0;
    if (CAN_Interface_Start(0x031C, ch1, err, actual) != 0 || CAN_Interface_Start(0x001C, ch0, err, actual) != 0) {
        std::fprintf(stderr, "channels: %s\n", qPrintable(err));
        return 1;
    }
    // initCurrentProduct is given no product, only the error text, so the adapter and pin fields
    // of gFA have to be filled before it is called.
    gFA.RelMatrix_Adapter = "MOLEX_22";
    gFA.RelMatrix_CAN_Type = "CAN_HS";
    gFA.RelMatrix_P_GND = "1";
    gFA.RelMatrix_P_12V = "12";
    gFA.RelMatrix_P_CAN_H = "9";
    gFA.RelMatrix_P_CAN_L = "10";
    gFA.RelMatrix_P_HW_BL = "7";
    gFA.RelMatrix_P_HW_BL_GND = 1;
    if (kiv::relaymatrix::initCurrentProduct(err) != 0) {
        std::fprintf(stderr, "product: %s\n", qPrintable(err));
        return 1;
    }

    // Round trip.
    std::vector<double> trips;
    // Even rounds pass 4 and odd rounds 5, so consecutive requests differ. Only the call itself is
    // timed, and the first failure ends the bench.
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        if (RelaisMatrix_LED_Set(i % 2 ? 5 : 4, 2, err) != 0) {
            std::fprintf(stderr, "request: %s\n", qPrintable(err));
            return 1;
        }
        trips.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // Sorting puts the median at index 100 and the maximum at the back.
    std::sort(trips.begin(), trips.end());
    double sum = 0;
    for (double d : trips)
        sum += d;
    std::printf("request round trip: mean %.2f ms, median %.2f ms, max %.2f ms  (time-out 500 ms)\n",
                sum / double(trips.size()), trips[trips.size() / 2], trips.back());

    // Restart.
    auto timed = [&](int16_t mode, int16_t baud) {
        // A failed mode change is only reported on stderr and its time is still returned, so a
        // figure counts only if no error line came with it. The time is in whole milliseconds,
        // fine enough beside floors of 1000 ms and more.
        QElapsedTimer t;
        t.start();
        if (RelaisMatrix_Mode(mode, baud, err) != 0)
            std::fprintf(stderr, "mode %d: %s\n", mode, qPrintable(err));
        return double(t.elapsed());
    };
    // Connects first, so that the restarts below start from a connected module; this time is not
    // printed.
    timed(RM_CONNECT_ALL, 0);
    std::printf("RM_RESTART: %.0f ms  (floor 1000 ms)\n", timed(RM_RESTART, 0));
    std::printf("RM_RESTART_HW_BL: %.0f ms  (floor 1000 ms)\n", timed(RM_RESTART_HW_BL, 0));
    // Channel 0 runs at 500k (baud number 3): number 5 (125k) changes it, 3 changes it back.
    std::printf("RM_RESTART with a baud change: %.0f ms  (floor 1350 ms)\n", timed(RM_RESTART, 5));
    std::printf("RM_RESTART changing the baud back: %.0f ms  (floor 1350 ms)\n", timed(RM_RESTART, 3));

    // The relay work of one item, as the bridge's power actions run it.
    gProductionProgBoxActive = 1;
    QElapsedTimer t;
    t.start();
    const int items = 5;
    // Six actions per item, in the order the relay work needs: connect, restart with the
    // bootloader pin, LED on, LED off, restart, disconnect. The first pair spells out its type
    // because the list's element type is deduced from it; a bare {3, 1} gives none.
    for (int i = 0; i < items; ++i)
        for (auto [mode, hw] : {std::pair<int16_t, int16_t>{0, 1}, {3, 1}, {5, 0}, {6, 0}, {3, 0}, {2, 0}})
            if (Production_Ext_Power_Action(mode, hw, QString(), err, 0) != 0)
                std::fprintf(stderr, "power action %d: %s\n", mode, qPrintable(err));
    const double perItem = double(t.elapsed()) / items;
    // With the box flag cleared, the same function takes the prompt path, which the scripted
    // handler answers. Six calls per item keep the number of actions equal to the loop above.
    gProductionProgBoxActive = 0;
    t.restart();
    for (int i = 0; i < items; ++i)
        for (int k = 0; k < 6; ++k)
            Production_Ext_Power_Action(0, 0, QStringLiteral("Modul aus- und einschalten"), err, 0);
    const double prompted = double(t.elapsed()) / items;
    // Whole milliseconds over 5 items give either 0 or at least 0.2 ms, so the 0.1 bound keeps a
    // zero out of the division.
    const QString promptedRate = prompted >= 0.1 ? QString::number(3600000.0 / prompted, 'f', 0) + QStringLiteral(" items/h")
                                                 : QStringLiteral("no wait at all");
    // There are 3600000 ms in an hour, so an item of 4500 ms, for example, would print 800
    // items/h.
    std::printf("relay work per VA item: %.0f ms with the box -> %.0f items/h; prompts answered at once: %.1f ms -> "
                "%s (relay part only, without the download)\n",
                perItem, 3600000.0 / perItem, prompted, qPrintable(promptedRate));
    // The mark is read after all relay work and before the box stops. It is only printed; the exit
    // code stays 0 even when it is set.
    bool damaged = false;
    box.withMatrix([&](kiv::sim::SimRelayMatrix& m) { damaged = m.damaged(); });
    std::printf("damage mark: %s\n", damaged ? "SET" : "none");

    // Taken down in reverse of the set-up: channels first, then the box, then the modules it
    // points to, and last the hub that carries them all.
    CAN_Interface_Close(ch1);
    CAN_Interface_Close(ch0);
    box.stop();
    modules.stop();
    hub.stop();
    return 0;
}
