#include "codegen/checks/can_readings.h"

#include "projectdb/dbaccess/db_fields.h"

#include <cmath>

namespace kiv::codegen {

namespace {
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
} // namespace

QString hexDigits(const QString& text) { return text.toUpper().remove(QStringLiteral("0X")); }

std::optional<double> Hex_To_Double(const QString& digits)
{
    double v = 0;
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

std::optional<uint32_t> hexNumber(const QString& digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    const auto v = Hex_To_Double(digits);
    if (!v || *v > 4294967295.0)
        return std::nullopt;
    return uint32_t(*v);
}

QString Invert_CAN_Mask_Hex(const QString& maskDigits)
{
    const int w = maskDigits.size() < 8 ? 11 : 29;
    const uint64_t all = (uint64_t(1) << w) - 1;
    const auto v = Hex_To_Double(maskDigits);
    const uint64_t mask = v && *v < 18446744073709551615.0 ? uint64_t(*v) : 0;
    return QString::number(all & ~mask, 16).toUpper();
}

std::optional<int> busNumber(const QString& text)
{
    double n = 0;
    if (const auto v = kiv::db::strictNumber(text)) {
        n = std::nearbyint(*v);
    } else {
        if (text.isEmpty() || !text.back().isDigit() || text.back().unicode() > '9')
            return std::nullopt;
        n = text.back().unicode() - '0';
    }
    if (n < 0 || n >= 31)
        return std::nullopt;
    return int(n);
}

} // namespace kiv::codegen
