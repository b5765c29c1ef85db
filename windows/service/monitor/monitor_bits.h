// Placing raw values into the data bytes of a CAN frame, the inverse of the field read
// (CAN_Msg_Get_Bits): Intel from the least significant bit of byte 0 upwards, Motorola from
// the most significant bit of byte 0 downwards with the field's most significant bit at the start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using ModtestImage = std::array<uint8_t, 8>;

// ORs the lowest n bits of v into the image at bit start s, byte order o (1 Motorola, else
// Intel). Bits beyond byte 7 are not placed; n outside 1..32 places nothing.
void Modultest_Encode_Value(ModtestImage& image, int32_t s, int32_t n, int32_t v, int32_t o);

namespace kiv::monitor {
// The index of the last data byte the field touches (either byte order); -1 when the field
// is not valid (start below 0, length outside 1..32).
int fieldLastByte(int32_t start, int32_t length);
} // namespace kiv::monitor
