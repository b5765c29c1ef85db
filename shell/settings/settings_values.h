// Number reading as the settings file rules need it.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

namespace kiv::settings {

// The leading number of the text: blanks are skipped, "&H" starts a hexadecimal number
// (up to 4 digits 16-bit, up to 8 digits 32-bit signed), decimals may carry a fraction and an
// exponent; 0 when the text does not start with a number; nullopt when it overflows.
std::optional<double> val(const QString& text);

// A whole number from the text; the text must be a number as a whole (halves round to even).
// nullopt when it is not a number or does not fit 16 bits.
std::optional<int16_t> strictInt16(const QString& text);

// Val rounded half to even into the range of T; nullopt when it does not fit.
std::optional<int64_t> valInt(const QString& text, int64_t min, int64_t max);

// Date texts in the user's locale (four-digit year); an invalid text gives nullopt.
QString dateText(const QDate& date);
std::optional<QDate> parseDate(const QString& text);

} // namespace kiv::settings
