// Many simulated modules at once: type numbers and serials spread and handed out in a
// scrambled order, so that a scan has to sort what it hears.
#pragma once

#include "sim/sim_config.h"

#include <vector>

namespace kiv::sim {

// count modules made from base; module k gets type base.deviceType + (k % types) and a
// distinct serial from firstSerial on, with description, name and software version
// numbered after the serial. The list order is a fixed permutation of k.
std::vector<ModuleConfig> bulkModules(const ModuleConfig& base, int count, uint32_t firstSerial = 1000,
                                      int types = 3);

} // namespace kiv::sim
