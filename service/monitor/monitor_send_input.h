// The CAN monitor's send entry read: a decimal value (scaled by the data point's factor and
// offset) or a hexadecimal raw value ("0x1F", "1Fh", "1A"), checked against the field.
#pragma once

#include <QString>
#include <cstdint>

struct CAN_DP_STR;

namespace kiv::monitor {

struct SendInput {
    bool ok = false;
    int32_t raw = 0;      // the field's raw value as a 32-bit pattern (before the sign fold)
    bool hex = false;
    QString message;      // refusal text
    QString title;        // and its box title
    int style = 0;        // prompt style bits of the refusal box
};

// The entry text for the data point, as the send button reads it.
SendInput checkSendInput(const QString& text, const CAN_DP_STR& dp);

// A decimal number with a comma as decimal separator (points become commas first); false
// when the text is no such number.
bool readDecimal(const QString& text, double& value);

// The number as the range message writes it: decimal, a comma as decimal separator.
QString commaNumber(double v);

} // namespace kiv::monitor
