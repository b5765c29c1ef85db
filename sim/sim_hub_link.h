// The simulator as a participant of a hub in its own process: its links join the hub
// without a socket and the hub's thread runs it, so a frame reaches a module and its
// answer enters the bus without waking another thread.
#pragma once

#include "sim/sim_host.h"

#include <string>

namespace kiv::can { class VirtualBusHub; }

namespace kiv::sim {

// Links that join the named bus of the hub as local participants.
LinkFactory hubLocalLinks(kiv::can::VirtualBusHub& hub, const std::string& bus);

// Starts the hub listening on "host:port" (port 0: any free one) for other processes;
// it stays while this process runs. false with error text.
bool startServedHub(kiv::can::VirtualBusHub& hub, const std::string& listen, bool pace, std::string& error);

// Runs a host started with startDriven() on the hub's thread while it lives: whenever
// frames reach its links and every millisecond for the modules' timers.
class HubService {
public:
    HubService(kiv::can::VirtualBusHub& hub, SimHost& host);
    ~HubService();
    HubService(const HubService&) = delete;
    HubService& operator=(const HubService&) = delete;

    // Pass of the modules' timers, and the retry while the simulator is locked elsewhere.
    static constexpr int64_t kTimerNs = 1000000;
    static constexpr int64_t kBusyRetryNs = 100000;

private:
    kiv::can::VirtualBusHub& m_hub;
    int m_id;
};

} // namespace kiv::sim
