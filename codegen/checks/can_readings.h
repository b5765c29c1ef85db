// The readings of identifier, mask and bus texts shared by the CAN database check.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kiv::codegen {

// The text in upper case with every "0X" removed.
QString hexDigits(const QString& text);
// One or more hexadecimal digits and nothing else, whose value fits 32 bits.
std::optional<uint32_t> hexNumber(const QString& digits);
// The bits that must match under a mask (its inverse over 11 or 29 bits); nullopt when the
// mask is no hexadecimal text.
std::optional<uint32_t> invertedMask(const QString& maskDigits);
// The bus number of a bus text; nullopt when it names no bus that can exist (31 or more,
// negative, or a last character that is no digit).
std::optional<int> busNumber(const QString& text);

} // namespace kiv::codegen
