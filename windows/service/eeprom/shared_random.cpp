/*
 * Draws doubles from one Mersenne Twister, created on first use with seed 1; a reset reseeds it
 * identically.
 */
#include "windows/service/eeprom/shared_random.h"

#include <random>

namespace kiv::service {

namespace {
std::mt19937& generator()
{
    static std::mt19937 g(1u);
    return g;
}
} // namespace

double sharedRandom() { return std::uniform_real_distribution<double>(0.0, 1.0)(generator()); }

void resetSharedRandom() { generator().seed(1u); }

} // namespace kiv::service
