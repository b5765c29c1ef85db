// A private virtual CAN bus for one test: an in-process hub on a free port, simulated
// modules joined to it (as local participants run on the hub's thread, or over sockets
// from a thread of their own), and the program's main channel (adapter 0) opened on it.
#pragma once

#include "sim/sim_host.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kiv::can { class VirtualBusHub; }
namespace kiv::sim { class HubService; }

namespace kivtest {

class ModsimBus {
public:
    // pcBaud: module baud number the program's channel opens at; pace: frames take their
    // bit time on the bus.
    explicit ModsimBus(const std::vector<kiv::sim::ModuleConfig>& modules, int pcBaud = 5,
                       bool pace = false);
    ~ModsimBus();

    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    // The hub's address, "127.0.0.1:<port>".
    QString hubAddress() const;

    void withSim(const std::function<void(kiv::sim::Simulator&)>& fn) { m_host->withSim(fn); }
    // Runs fn on module i with the simulator locked.
    void withModule(int i, const std::function<void(kiv::sim::SimModule&)>& fn);
    kiv::sim::SimHost& host() { return *m_host; }

    // Opens the program's channel again at another module baud number.
    bool reopenPc(int pcBaud);

    // Whether buses made from now on join the simulator over sockets (default: local).
    static void setSimOverSockets(bool sockets);
    static bool simOverSockets();

private:
    std::unique_ptr<kiv::can::VirtualBusHub> m_hub;
    std::unique_ptr<kiv::sim::HubService> m_service;
    std::unique_ptr<kiv::sim::SimHost> m_host;
    bool m_ok = false;
    bool m_pcOpen = false;
    QString m_error;
};

// The program folder of the build under test (KIV_BIN_DIR, else ../bin beside the test).
QString modsimBinDir();

// The NEW module most tests use: type 3, the given serial, bootloader id as given.
kiv::sim::ModuleConfig modsimModule(uint32_t serial, uint32_t blId = 0x1FFFFFF0, bool ext = true,
                                    int nibble = 0);

} // namespace kivtest
