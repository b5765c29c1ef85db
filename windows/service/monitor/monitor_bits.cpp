/*
 * Cuts a raw value into byte-sized slices by shifting and ORs each slice into its byte of the
 * frame.
 */
#include "windows/service/monitor/monitor_bits.h"

namespace {

// Logical shift on 32 bits: right when d > 0, left by -d otherwise; 32 or more gives 0.
uint32_t shiftBy(uint32_t v, int d)
{
    if (d >= 32 || d <= -32)
        return 0;
    return d > 0 ? v >> d : v << -d;
}

} // namespace

void Modultest_Encode_Value(ModtestImage& image, int32_t s, int32_t n, int32_t v, int32_t o)
{
    if (n < 1 || n > 32 || s < 0)
        return;
    const int b = s / 8;
    const int k = ((s % 8) + n - 1) / 8;
    // r counts the unused bits below the field's lowest bit. Motorola start 2, length 4 gives r =
    // 2, so the value lands in byte 0 shifted left by 2.
    const int r = o == 1 ? (8 - ((s + n) % 8)) % 8 : s % 8;
    uint32_t u = uint32_t(v);
    // Shifting a 32-bit value by 32 is undefined, so a full-length field skips the mask.
    if (n < 32)
        u &= (uint32_t(1) << n) - 1;
    for (int i = 0; i <= k; ++i) {
        const int d = 8 * i - r;
        const uint8_t part = uint8_t(shiftBy(u, d) & 0xFF);
        const int at = o == 1 ? b + k - i : b + i;
        if (at >= 0 && at < 8)
            image[size_t(at)] |= part;
    }
}

namespace kiv::monitor {

int fieldLastByte(int32_t start, int32_t length)
{
    if (start < 0 || length < 1 || length > 32)
        return -1;
    return start / 8 + ((start % 8) + length - 1) / 8;
}

} // namespace kiv::monitor
