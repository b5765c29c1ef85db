/*
 * Assembles a bit field from the data bytes it touches: each byte is shifted to its place, the
 * results are joined by OR, and the surplus bits are masked off. The second function gives the
 * same field as a 64-bit occupancy mask instead of its value.
 */
#include "moduletest/modtest_bits.h"

namespace {

// The byte moved by shift bits (left when positive, right otherwise), kept to 32 bits.
uint32_t shifted(uint8_t byte, int shift)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, and at -8 or below no bit of the
    // byte is left.
    if (shift >= 32 || shift <= -8)
        return 0;
    return shift >= 0 ? uint32_t(byte) << shift : uint32_t(byte) >> -shift;
}

} // namespace

int16_t CAN_Msg_Get_Bits(const CAN_Message& msg, int32_t startBit, int32_t length, int32_t byteOrder,
                         uint32_t& bits, QString* errText)
{
    auto fail = [&](const QString& text) {
        if (errText)
            *errText = text;
        return int16_t(6);
    };
    if (length < 1 || length > 32)
        return fail(QStringLiteral("bit length %1 outside 1..32").arg(length));
    if (startBit < 0)
        return fail(QStringLiteral("start bit %1 below 0").arg(startBit));
    const int b0 = startBit / 8;
    const int off = startBit % 8;
    const int n = (off + length - 1) / 8;
    if (b0 + n > 8)
        return fail(QStringLiteral("bit field %1/%2 reaches beyond byte 8").arg(startBit).arg(length));
    uint32_t v = 0;
    if (byteOrder == 1) {
        // p is the number of unused low bits in the last byte. Start 4, length 8 gives n = 1 and p
        // = 4, so 0x12 0x34 becomes 0x120 | 0x3, masked to 0x23.
        const int p = (8 - ((startBit + length) % 8)) % 8;
        for (int k = 0; k <= n; ++k)
            v |= shifted(msg.DATA[b0 + n - k], 8 * k - p);
    } else {
        for (int k = 0; k <= n; ++k)
            v |= shifted(msg.DATA[b0 + k], 8 * k - off);
    }
    // At length 32 the mask would need a shift by 32, and all bits count anyway.
    if (length < 32)
        v &= (uint32_t(1) << length) - 1;
    bits = v;
    return 0;
}

namespace kiv::moduletest {

uint64_t fieldBits(int32_t startBit, int32_t length, int32_t byteOrder)
{
    if (startBit < 0 || length < 1 || length > 32)
        return 0;
    uint64_t bits = 0;
    // The end is computed in 64 bits so that a large start cannot overflow. For Motorola, position
    // 0 is bit 7 and position 8 is bit 15.
    for (int64_t q = startBit; q < int64_t(startBit) + length && q < 64; ++q)
        bits |= uint64_t(1) << (byteOrder == 1 ? 8 * (q / 8) + 7 - q % 8 : q);
    return bits;
}

} // namespace kiv::moduletest
