// Bit rate of a bit-timing code.
#include "can/transport/can_frame.h"

namespace kiv::can {

uint32_t bitRateOfCode(uint16_t code)
{
    const uint32_t brp = ((code >> 8) & 0x3F) + 1;
    const uint32_t tseg1 = (code & 0x0F) + 1;
    const uint32_t tseg2 = ((code >> 4) & 0x07) + 1;
    const uint32_t quanta = 1 + tseg1 + tseg2;
    return uint32_t((8000000ull + brp * quanta / 2) / (brp * quanta));
}

} // namespace kiv::can
