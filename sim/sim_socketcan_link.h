// The simulator's connections to a SocketCAN interface. The modules are the bus's peers:
// they take the interface at the rate it runs at and never change it.
#pragma once

#include "sim/sim_host.h"

#include <string>

namespace kiv::sim {

// Links on the interface (can1 ...); an open fails with the transport's reason.
LinkFactory socketCanLinks(const std::string& interfaceName);

} // namespace kiv::sim
