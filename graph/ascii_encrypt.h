// The system's byte-shift coding of whole files.
#pragma once

#include <QString>
#include <cstdint>

// Mode 1 moves every byte of source down by shift, any other mode up by it, and writes the
// result as the whole of target. An empty or missing source, a byte leaving 0..255 or a file
// error writes nothing and gives false; with the error handlers on it is reported in a box
// titled "ASCII_Encrypt".
bool ASCII_Encrypt(int16_t mode, const QString& source, const QString& target, int16_t shift);

namespace kiv::graph {
// The shift the system codes its shipped ULP files with (ULP start, change check, file tools).
constexpr int16_t kUlpCodingShift = 7;
}
