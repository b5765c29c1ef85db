// Number forms of script parameters: the numeric test, the hexadecimal marking of EEPROM
// fields, the hexadecimal rule of CAN message fields, and their values.
#pragma once

#include <QString>
#include <optional>

namespace kiv::scripts {

// Blanks, an optional sign, decimal digits with an optional fraction and exponent; or
// "&H" followed by hexadecimal digits.
bool isNumber(const QString& text);
// The value of a number text; "&H" digits are read unsigned (up to eight digits).
// nullopt when the text is no number or its value cannot be held.
std::optional<double> numberValue(const QString& text);
// A field that is no number but holds "H" or "0X" (upper-cased) loses every "0X" and "H"
// and gets "&H" in front; any other field is returned as it is.
QString hexMarked(const QString& field);
// CAN message fields: holding "0X" -> every "0X" removed and "&H" in front; else holding
// "H" -> every "H" removed and "&H" in front; else unchanged.
QString canNumberForm(const QString& field);
// Rounds halves to even, as whole-number conversions of script values do.
double roundEven(double value);
// A whole number as decimal text.
QString wholeText(double value);

} // namespace kiv::scripts
