// Reading and writing column values of the project, factory and log databases, and the
// two ways a number is read from a stored text.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// A value is empty when it is Null, a text of length 0, or a text whose first character
// is 0, 0x10 or 0x80.
bool DB_Field_Is_Empty(const QVariant& value);
// "" for an empty value, else the value as text without leading and trailing blanks.
QString DB_Field_Trim(const QVariant& value);
// "" for an empty value, else the value as text, untrimmed.
QString DB_Field_Text(const QVariant& value);
// "0" for an empty value, else the value as text, untrimmed.
QString DB_Field_Number(const QVariant& value);
// " " for an empty value, else the value as text, unchanged.
QString DB_Field_Write_Text(const QVariant& value);

namespace kiv::db {
// The whole text (blanks around it allowed) as a number with "." or "," as decimal point;
// nullopt when it is not one.
std::optional<double> strictNumber(const QString& text);
// The number at the start of the text, blanks ignored, "." as decimal point; 0 when the
// text does not begin with one.
double leadingNumber(const QString& text);
// Rounded to the nearest whole number, halves to even; nullopt outside the 16-bit or 32-bit range.
std::optional<int16_t> roundToInt16(double value);
std::optional<int32_t> roundToInt32(double value);
// The text converted strictly and rounded to a 16-bit integer; nullopt when that fails.
std::optional<int16_t> strictInt16(const QString& text);
} // namespace kiv::db
