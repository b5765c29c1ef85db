// A set of simulated modules on one bus: frames in at a rate, frames out when due.
#pragma once

#include "sim/sim_app_traffic.h"
#include "sim/sim_module.h"
#include "sim/sim_responder.h"

#include <memory>
#include <vector>

namespace kiv::sim {

class Simulator {
public:
    int addModule(const ModuleConfig& config);
    // A responder node on the bus (it answers raw frames by its rules).
    void addResponder(SimResponder responder) { m_responders.push_back(std::move(responder)); }
    int count() const { return int(m_modules.size()); }
    // Application frames of the first module (sent while it runs its application).
    void setAppTraffic(SimAppTraffic traffic) { m_app = std::move(traffic); }
    SimAppTraffic& appTraffic() { return m_app; }
    // Whether the first module runs its application (powered, not stopped, not in the bootloader).
    bool appRunning() const;
    // n frames of application frame id at once; false with error text.
    bool burst(int32_t id, int n, uint64_t nowMs, QString& error);
    SimModule& module(int index) { return *m_modules.at(size_t(index)); }
    const SimModule& module(int index) const { return *m_modules.at(size_t(index)); }

    // A frame seen on the bus at the rate of module baud number baud: every powered
    // module listening at that rate receives it.
    void deliver(const CAN_Message& frame, int baud, uint64_t nowMs);
    // Runs the modules' timers and returns every frame due by nowMs.
    std::vector<Outgoing> takeDue(uint64_t nowMs);
    // True while some module holds frames not yet due.
    bool hasPending() const;
    // The module baud numbers at which some powered module listens.
    std::vector<int> ratesInUse() const;

private:
    std::vector<std::unique_ptr<SimModule>> m_modules;
    std::vector<SimResponder> m_responders;
    SimAppTraffic m_app;
};

} // namespace kiv::sim
