// One CAN frame as the transports carry it, and the bit rate of a bit-timing code.
#pragma once

#include <cstdint>

namespace kiv::can {

struct CanFrame {
    uint32_t id = 0;        // 11 or 29 bits
    bool extended = false;
    bool remote = false;
    uint8_t dlc = 0;        // 0..8
    uint8_t data[8] = {};
};

// Bit rate in bit/s of a 16-bit BTR0/BTR1 code for an 8 MHz controller clock; 0 for a
// code that gives no rate.
uint32_t bitRateOfCode(uint16_t btr0btr1);

// Bits a frame occupies on the bus, inter-frame space included, stuffing ignored.
inline uint32_t frameBits(const CanFrame& f)
{
    const uint32_t dataBits = f.remote ? 0u : 8u * f.dlc;
    return (f.extended ? 67u : 47u) + dataBits;
}

} // namespace kiv::can
