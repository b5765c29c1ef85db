/*
 * Supplies a millisecond count from the steady clock, cut to 32 bits.
 */
#include "flasher/protocol/tick.h"

#include <chrono>

namespace kiv::protocol {

uint32_t tickMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace kiv::protocol
