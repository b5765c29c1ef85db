// kiv-modsim: simulated control modules on the virtual CAN bus or a SocketCAN interface.
// Prints "ready" once on the bus; reads control lines from standard input ("quit" ends);
// SIGTERM ends it too. With --serve-hub it is the hub as well (it prints
// "listening on host:port" first). With --state the modules' flash and EEPROM are loaded from and
// written to that folder.
#include "can/transport/virtual_bus_hub.h"
#include "sim/modsim_options.h"
#include "sim/sim_hub_link.h"
#include "sim/sim_host.h"
#include "sim/sim_relay_host.h"
#include "sim/sim_relay_options.h"
#include "sim/sim_socketcan_link.h"
#include "sim/sim_state.h"
#include "sim/sim_vbus_link.h"

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

// Set by the signal handler or the input thread and polled by main(), which alone does the
// shutdown.
std::atomic<bool> gQuit{false};

void onSignal(int)
{
    // Only the flag is set, because very little else is allowed inside a signal handler.
    gQuit = true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    kiv::sim::ModsimOptions options;
    QString error;
    kiv::sim::RelayOptions relay;
    // The relay options are handled first, because parseModsimOptions() refuses an option it does
    // not know.
    if (!kiv::sim::takeRelayOptions(args, relay, error)) {
        std::fprintf(stderr, "kiv-modsim: %s\n", qPrintable(error));
        return 2;
    }
    if (!kiv::sim::parseModsimOptions(args, options, error)) {
        std::fprintf(stderr, "kiv-modsim: %s\n", qPrintable(error));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(kiv::sim::modsimUsage()), stdout);
        return 0;
    }
    // With --serve-hub the hub is part of this process and the modules are its local participants.
    // With --socketcan the modules are on that interface and run on a thread of their own.
    kiv::can::VirtualBusHub hub;
    const bool serving = !options.serveHub.isEmpty();
    const bool onSocketCan = !options.socketCan.isEmpty();
    // False when --serve-hub and --socketcan are given together. The host is then started with
    // start() and no HubService is made, although the hub still runs.
    const bool modulesOnHub = serving && !onSocketCan;
    // --socketcan wins over --serve-hub, which wins over joining a hub as a client.
    kiv::sim::SimHost host(onSocketCan ? kiv::sim::socketCanLinks(options.socketCan.toStdString())
                           : serving   ? kiv::sim::hubLocalLinks(hub, options.bus.toStdString())
                                       : kiv::sim::virtualBusLinks(options.bus.toStdString(), options.hub.toStdString()));
    // The modules are added first, since the loop after them gives the one set of bootloader
    // options to each module that exists by then.
    host.withSim([&](kiv::sim::Simulator& sim) {
        for (const auto& c : options.modules)
            sim.addModule(c);
        for (int i = 0; i < sim.count(); ++i)
            sim.module(i).bootloader().options() = options.bootloader;
        if (!options.appFrames.empty())
            sim.setAppTraffic(kiv::sim::SimAppTraffic(options.appFrames));
        if (!options.responderRules.empty())
            sim.addResponder(kiv::sim::SimResponder(options.responderRules, options.responderBaud));
    });
    // Loaded before the host starts, so the modules join the bus with their stored contents.
    if (!options.stateDir.isEmpty()) {
        bool ok = true;
        host.withSim([&](kiv::sim::Simulator& sim) { ok = kiv::sim::loadState(sim, options.stateDir, error); });
        if (!ok) {
            std::fprintf(stderr, "kiv-modsim: %s\n", qPrintable(error));
            return 3;
        }
    }
    std::unique_ptr<kiv::sim::HubService> service;
    if (serving) {
        std::string hubError;
        if (!kiv::sim::startServedHub(hub, options.serveHub.toStdString(), options.pace, hubError)) {
            std::fprintf(stderr, "kiv-modsim: cannot serve the hub: %s\n", hubError.c_str());
            return 4;
        }
        std::printf("listening on %s\n", hub.address().c_str());
    }
    if (modulesOnHub ? !host.startDriven(error) : !host.start(error)) {
        std::fprintf(stderr, "kiv-modsim: cannot join the bus: %s\n", qPrintable(error));
        return 4;
    }
    // The programming box's relay matrix, coupled to the first module.
    std::unique_ptr<kiv::sim::RelayMatrixHost> box;
    if (relay.enabled) {
        // The box picks its links from its own interface and bus options, independent of where the
        // modules are. It gets a pointer to host, so host must outlive it.
        box = std::make_unique<kiv::sim::RelayMatrixHost>(
            !relay.socketCan.isEmpty() ? kiv::sim::socketCanLinks(relay.socketCan.toStdString())
            : serving                  ? kiv::sim::hubLocalLinks(hub, relay.bus.toStdString())
                                       : kiv::sim::virtualBusLinks(relay.bus.toStdString(), options.hub.toStdString()),
            &host, 0);
        // Wiring and knobs are in place before the box starts on its bus.
        box->withMatrix([&](kiv::sim::SimRelayMatrix& m) {
            m.setWiring(relay.wiring);
            m.knobs() = relay.knobs;
        });
        if (!box->start(error)) {
            std::fprintf(stderr, "kiv-modsim: cannot join the box's bus: %s\n", qPrintable(error));
            return 4;
        }
    }
    if (modulesOnHub)
        service = std::make_unique<kiv::sim::HubService>(hub, host);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("ready\n");
    // Output to a pipe is buffered in blocks, so a process waiting for "ready" would not see it
    // without the flush.
    std::fflush(stdout);

    std::thread input([&] {
        std::string line;
        // The end of standard input ends only this thread; the program then runs on until a signal
        // comes.
        while (!gQuit && std::getline(std::cin, line)) {
            const QString l = QString::fromStdString(line).trimmed();
            if (l.isEmpty())
                continue;
            if (l == "quit") {
                gQuit = true;
                break;
            }
            QString reply;
            if (l.startsWith(QLatin1String("rm "))) {
                if (box)
                    box->withMatrix([&](kiv::sim::SimRelayMatrix& m) { reply = kiv::sim::applyRelayControl(m, l); });
                else
                    reply = QStringLiteral("error: no relay matrix (--relay-matrix)");
                std::printf("%s\n", qPrintable(reply));
                std::fflush(stdout);
                continue;
            }
            // Lines without the "rm " prefix go to the modules, inside withSim() like the other
            // accesses to the simulator here.
            host.withSim([&](kiv::sim::Simulator& sim) { reply = kiv::sim::applyControl(sim, l, host.nowMs()); });
            std::printf("%s\n", qPrintable(reply));
            std::fflush(stdout);
        }
    });
    // Detached because getline() can block for good, so a join after SIGTERM might never return.
    input.detach();
    while (!gQuit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Taken down from the users to what they use: the box, which points to host, then the service,
    // which was built on hub and host, then the host and last the hub.
    if (box)
        box->stop();
    service.reset();
    host.stop();
    hub.stop();
    int rc = 0;
    if (!options.stateDir.isEmpty()) {
        bool ok = true;
        // Saved only after the host has stopped. A failure changes the exit code to 5 but no
        // longer the shutdown.
        host.withSim([&](kiv::sim::Simulator& sim) { ok = kiv::sim::saveState(sim, options.stateDir, error); });
        if (!ok) {
            std::fprintf(stderr, "kiv-modsim: %s\n", qPrintable(error));
            rc = 5;
        }
    }
    std::fflush(stdout);
    // Ends the process without running destructors, because the detached thread may still be
    // waiting in getline() and refers to locals of main(). It need not flush the streams either,
    // hence the flush before it.
    std::_Exit(rc);
}
