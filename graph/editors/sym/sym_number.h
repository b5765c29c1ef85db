// Numbers as the symbol files hold them: the lenient reading of number texts, hexadecimal
// digits and the shortest decimal form the writers use.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kiv::sym {

// The number at the start of the text: blanks, tabs and line feeds are skipped wherever they
// stand; then a sign, digits, an optional "." and fraction, an optional exponent ("E" or
// "D", either case, sign, digits); or "&H" + hexadecimal / "&O" + octal digits. Reading stops
// at the first character that does not fit; no number gives 0 ("0.1" is 0.1, "8-" is 8,
// "0x10" is 0).
double symVal(const QString& text);

// Rounded to the nearest integer, halves to the even neighbour, clamped to the type.
int32_t roundToInt32(double value);
int16_t roundToInt16(double value);

// Hexadecimal digits (either case, at least one, at most eight) as a value; nullopt else.
std::optional<uint32_t> hexDigitsValue(const QString& digits);
// The value of the leading hexadecimal digits of the text (0 when none; overflow wraps).
uint32_t leadingHexValue(const QString& text);

// The shortest decimal text that reads back as the same double, "." as decimal point and
// no exponent for ordinary magnitudes (0.1, 2, -0.25, 1e+20).
QString shortestDecimal(double value);
// Digits after the decimal point of the shortest decimal form (0 for a whole number).
int decimalPlaces(double value);

} // namespace kiv::sym
