// The simulator's connections to the virtual CAN bus.
#pragma once

#include "sim/sim_host.h"

#include <string>

namespace kiv::sim {

// Links that join the named bus on the hub (empty: the default hub address).
LinkFactory virtualBusLinks(const std::string& bus, const std::string& hubAddress);

} // namespace kiv::sim
