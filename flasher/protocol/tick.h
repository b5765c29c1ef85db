// The 32-bit millisecond tick the module requests measure their waits with.
#pragma once

#include <cstdint>

namespace kiv::protocol {
// Milliseconds of a steady clock, wrapping at 2^32; take differences as uint32_t.
uint32_t tickMs();
// Milliseconds passed since start, modulo 2^32.
inline uint32_t ticksSince(uint32_t start) { return tickMs() - start; }
}
