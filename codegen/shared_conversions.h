// Small conversions that serve several subsystems: the label-plate text check, hexadecimal
// text to number, the CAN mask complement and the two-letter production week code.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>

// Cleans the label-plate text (prefix before the six-digit number removed, trimmed): 0 valid;
// 5 invalid, the text then empty and message saying why (German).
int16_t Check_Klischee_Text(QString& text, QString& message);

// The value of hexadecimal digits (blanks ignored, either case); "" gives 0. Any other
// character is a conversion failure: ok false and 0.
double Hex_To_Double(const QString& hex, bool* ok = nullptr);

// The bits of an 11-bit identifier (mask shorter than 8 characters) or a 29-bit one that the
// mask leaves free, as upper-case hexadecimal text; "" with ok false when the mask is no
// hexadecimal text or above 7FFFFFFF.
QString Invert_CAN_Mask_Hex(const QString& mask, bool* ok = nullptr);

// A date text (empty: today, written back into value) gives its two-letter week code; a
// two-letter code gives the Monday of the latest week of that code that has begun by today,
// as a date text (dd.MM.yyyy).
// A text that is neither gives "".
QString KW_Code_Convert(QString& value);

namespace kiv::graph {
// The week code of a day: weeks (Sunday to Saturday) since 1 January 2009, whose week is "MO".
QString weekCodeOf(const QDate& day);
// The Monday of the latest week of the code (codes repeat every 676 weeks) whose Sunday is
// not after today.
QDate mondayOfWeekCode(const QString& code, const QDate& today);
// The date format of week-code date texts.
QString weekDateFormat();
// A date text as the week-code command reads it; invalid when it is none.
QDate parseWeekDate(const QString& text);
// Today for KW_Code_Convert; tests replace it (nullptr: the system clock).
void setConversionClock(std::function<QDate()> today);
}
