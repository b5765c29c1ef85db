// The generation of resolved driver functions.
#include "can/adapters/driver_generation.h"

namespace kiv::can {

namespace {
uint32_t& generation()
{
    static uint32_t g = 1;
    return g;
}
} // namespace

uint32_t driverGeneration() { return generation(); }
void forgetResolvedDrivers() { ++generation(); }

} // namespace kiv::can
