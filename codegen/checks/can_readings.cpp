/*
 * Turns identifier, mask and bus texts into numbers and gives nullopt where there is no usable
 * value. hexNumber and invertedMask expect text already stripped by hexDigits.
 */
#include "codegen/checks/can_readings.h"

#include "codegen/shared_conversions.h"
#include "projectdb/dbaccess/db_fields.h"

#include <cmath>

namespace kiv::codegen {

QString hexDigits(const QString& text) { return text.toUpper().remove(QStringLiteral("0X")); }

std::optional<uint32_t> hexNumber(const QString& digits)
{
    bool ok = false;
    // Skipping the conversion leaves ok false, so an empty text or one with a space gives nullopt
    // instead of 0.
    const double v = digits.isEmpty() || digits.contains(u' ') ? 0 : Hex_To_Double(digits, &ok);
    if (!ok || v > 4294967295.0)
        return std::nullopt;
    return uint32_t(v);
}

std::optional<uint32_t> invertedMask(const QString& maskDigits)
{
    bool ok = false;
    const QString inverted = Invert_CAN_Mask_Hex(maskDigits, &ok);
    if (!ok)
        return std::nullopt;
    return hexNumber(inverted);
}

std::optional<int> busNumber(const QString& text)
{
    double n = 0;
    if (const auto v = kiv::db::strictNumber(text)) {
        n = std::nearbyint(*v);
    } else {
        // isDigit also accepts digits of other scripts, which the comparison with '9' rules out.
        // "CAN3" gives 3.
        if (text.isEmpty() || !text.back().isDigit() || text.back().unicode() > '9')
            return std::nullopt;
        n = text.back().unicode() - '0';
    }
    if (n < 0 || n >= 31)
        return std::nullopt;
    return int(n);
}

} // namespace kiv::codegen
