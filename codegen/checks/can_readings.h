// The readings of identifier, mask and bus texts shared by the CAN database check, and
// the hexadecimal helpers it needs.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kiv::codegen {

// The text in upper case with every "0X" removed.
QString hexDigits(const QString& text);
// One or more hexadecimal digits and nothing else, whose value fits 32 bits.
std::optional<uint32_t> hexNumber(const QString& digits);
// The value of hexadecimal digits (each weighted by 16 to its place); nullopt for another character.
std::optional<double> Hex_To_Double(const QString& digits);
// (2^w - 1) with the mask's bits cleared, w 11 for fewer than 8 digits, else 29; as upper-case hex.
QString Invert_CAN_Mask_Hex(const QString& maskDigits);
// The bus number of a bus text; nullopt when it names no bus that can exist (31 or more,
// negative, or a last character that is no digit).
std::optional<int> busNumber(const QString& text);

} // namespace kiv::codegen
