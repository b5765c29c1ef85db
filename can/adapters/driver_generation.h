// The generation of resolved driver functions.
#pragma once

#include <cstdint>

namespace kiv::can {

// Driver functions are resolved once per open and kept until the channel closes. A change
// of the driver folder or a reset of the CAN state makes every kept set stale.
uint32_t driverGeneration();
void forgetResolvedDrivers();

} // namespace kiv::can
