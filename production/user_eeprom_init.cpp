/*
 * Turns the init text of the user EEPROM into blocks of an address and bytes.
 * Check_EEPROM_Init_String splits the text at commas and has Parse_EEPROM_Value read each address
 * and value; the byte count found there tells valueBytes how wide to lay the number out. The
 * blocks are handed over only when every part is valid.
 */
#include "production/user_eeprom_init.h"

#include "shell/helpers/general_helpers.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace kiv::production {

// The unsigned copy gives negative values their two's complement bytes: -2 in two bytes becomes FF
// FE. byteCount must not exceed 4, because a shift by 32 bits or more is undefined.
std::vector<uint8_t> valueBytes(int32_t value, int byteCount)
{
    std::vector<uint8_t> out;
    const uint32_t v = uint32_t(value);
    for (int i = byteCount - 1; i >= 0; --i)
        out.push_back(uint8_t((v >> (8 * i)) & 0xFF));
    return out;
}

namespace {

bool isHexDigits(const QString& t)
{
    // Refusing the empty text means that a bare "0x" or "h" is not taken as a number.
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            return false;
    return true;
}

// Whether value can be written in n bytes without losing digits.
bool fits(int64_t value, bool hex, int n)
{
    // Values arriving here already fit into 32 bits, so four bytes need no check.
    if (n >= 4)
        return true;
    // For one byte span is 256: a hex number may be 0 to 255, a decimal one -128 to 255, so both
    // signed and unsigned notation are accepted.
    const int64_t span = int64_t(1) << (8 * n);
    if (hex)
        return value >= 0 && value < span;
    return value >= -(span / 2) && value < span;
}

} // namespace
} // namespace kiv::production

QString Bytes_To_Hex_Text(const std::vector<uint8_t>& bytes)
{
    QString out;
    for (uint8_t b : bytes)
        out += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return out.trimmed();
}

// The bracketed length is cut off first, then the hex mark, and only then are the digits read.
// value is set before the length is checked, so it may have changed even when the result is 5;
// byteCount is written on success only.
int16_t Parse_EEPROM_Value(const QString& text, int32_t& value, int16_t wantLength, int16_t& byteCount)
{
    using namespace kiv::production;
    QString number = text.trimmed();
    int declared = -1;
    const int open = number.indexOf(QLatin1Char('['));
    const int close = open >= 0 ? number.indexOf(QLatin1Char(']'), open + 1) : -1;
    if (open >= 0 && close > open) {
        const auto len = kiv::helpers::numericValue(number.mid(open + 1, close - open - 1));
        // If the brackets hold no number, declared stays -1 and the text is treated as if it had
        // no length.
        if (len)
            declared = kiv::helpers::roundHalfEven(*len);
        number = number.left(open).trimmed();
    }
    bool hex = false;
    QString upper = number.toUpper();
    if (upper.contains(QStringLiteral("0X"))) {
        upper.remove(QStringLiteral("0X"));
        hex = true;
    } else if (upper.contains(QLatin1Char('H'))) {
        upper.remove(QLatin1Char('H'));
        hex = true;
    }
    int64_t v = 0;
    int digits = 0;
    if (hex) {
        // Eight digits are the most that fit into 32 bits.
        if (!isHexDigits(upper) || upper.size() > 8)
            return 5;
        digits = int(upper.size());
        // a hex number is a 32-bit pattern
        v = int64_t(upper.toULongLong(nullptr, 16));
        // 0xFFFFFFFF becomes -1 in value, while v keeps 4294967295 for the width check, which
        // treats hex numbers as unsigned.
        value = int32_t(uint32_t(v));
    } else {
        const auto d = kiv::helpers::numericValue(upper);
        if (!d || !std::isfinite(*d))
            return 5;
        const double r = std::nearbyint(*d);
        // The range is tested on the double, before the conversion, because an out-of-range
        // conversion to an integer is undefined.
        if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
            return 5;
        v = kiv::helpers::roundHalfEven(*d);
        value = int32_t(v);
    }
    if (!wantLength)
        return 0;
    // Only hex digits imply a width: 0x1234 takes 2 bytes. A decimal number leaves n at 0 and is
    // refused below unless brackets give its length, as in "12[2]".
    int n = hex ? kiv::helpers::roundHalfEven(digits / 2.0) : 0;
    // A declared length may widen the number but not narrow it: 0x12[2] becomes 00 12, while
    // 0x1234[1] sets n to 0 and is refused.
    if (declared >= 0)
        n = declared >= n ? declared : 0;
    if (n < 1 || n > 4)
        return 5;
    // A number wider than its bytes would be written cut off.
    if (!fits(v, hex, n))
        return 5;
    byteCount = int16_t(n);
    return 0;
}

int16_t Check_EEPROM_Init_String(const QString& text, std::vector<USER_EEPROM_INIT_STR>& entries, QString& errText)
{
    using namespace kiv::production;
    // Cleared at the start, so every error return leaves the caller an empty list.
    entries.clear();
    const QString t = text.trimmed();
    if (!t.contains(QLatin1Char('='))) {
        if (t.isEmpty())
            return 0;
        const auto n = kiv::helpers::numericValue(t);
        if (!n) {
            errText = QStringLiteral("Zahl ist nicht numerisch und alternativ ist auch kein Gleichheitszeichen drin: ") + t;
            return 5;
        }
        const int count = kiv::helpers::roundHalfEven(*n);
        // Zero or a negative count is valid and simply means that nothing is written.
        if (count <= 0)
            return 0;
        if (count >= 1536) {
            errText = QStringLiteral("Zahl ist nicht im erlaubten Bereich von 0-0x") + QStringLiteral("600") +
                      QStringLiteral(": ") + t;
            return 5;
        }
        // The block starts at 200h (512), so the largest accepted count, 1535, ends at 2046 and
        // stays within kUserEepromEnd.
        entries.push_back({0x200, std::vector<uint8_t>(size_t(count), 0)});
        return 0;
    }
    std::vector<USER_EEPROM_INIT_STR> out;
    // Empty parts are kept, so a trailing comma yields a part without an equals sign and the whole
    // text is refused.
    for (const QString& part : t.split(QLatin1Char(','))) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) {
            errText = QStringLiteral("Gleichheitszeichen im folgenden Teil nicht gefunden: ") + part;
            return 5;
        }
        int32_t address = 0;
        int16_t unused = 0;
        // With wantLength 0 no byte count is needed, which is why a plain decimal address passes
        // here without brackets.
        if (Parse_EEPROM_Value(part.left(eq).trimmed(), address, 0, unused) != 0) {
            errText = QStringLiteral("Adresse vor Gleichheitszeichen ungültig: ") + part;
            return 5;
        }
        const QString rangeText = QStringLiteral("Adresse in diesem Teil ist nicht im erlaubten Bereich von 0-0x") +
                                  QStringLiteral("800") + QStringLiteral(": ") + part;
        // The negative test also catches hex addresses with the top bit set, since 0xFFFFFFFF is
        // read as -1.
        if (address < 0 || address > kUserEepromEnd) {
            errText = rangeText;
            return 5;
        }
        const QString valueText = part.mid(eq + 1).trimmed();
        USER_EEPROM_INIT_STR entry;
        entry.Address = address;
        int32_t v = 0;
        int16_t n = 0;
        // The value is tried as one number first: 0x1234 gives the bytes 12 34. "0x0A 0x1B" fails
        // as one number because of the blank and is read as a list of single bytes instead.
        if (Parse_EEPROM_Value(valueText, v, -1, n) == 0) {
            entry.Data = valueBytes(v, n);
        } else {
            for (const QString& element : valueText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                int32_t b = 0;
                int16_t bn = 0;
                if (Parse_EEPROM_Value(element, b, -1, bn) != 0) {
                    errText = QStringLiteral("Wert ") + element + QStringLiteral(" bei ") + part +
                              QStringLiteral(" ist ungültig (für Hex-Zahlen muss 0x davor oder h dahinter, "
                                             "Längenangabe in eckigen Klammern dahinter)!");
                    return 5;
                }
                // Each list element fills exactly one address, so a wider one would shift all that
                // follow.
                if (bn != 1) {
                    errText = QStringLiteral("Wert ") + element + QStringLiteral(" bei ") + part +
                              QStringLiteral(" darf nur ein Byte groß sein!");
                    return 5;
                }
                entry.Data.push_back(uint8_t(b & 0xFF));
            }
            // An empty value text ends up here, as it is neither a number nor has any elements.
            if (entry.Data.empty()) {
                errText = QStringLiteral("Wert ") + valueText + QStringLiteral(" bei ") + part +
                          QStringLiteral(" ist ungültig (für Hex-Zahlen muss 0x davor oder h dahinter, "
                                         "Längenangabe in eckigen Klammern dahinter)!");
                return 5;
            }
        }
        // The bytes must end inside the user EEPROM as well.
        if (address + int32_t(entry.Data.size()) - 1 > kUserEepromEnd) {
            // A two-byte value at 2046 ends exactly at 2047 and passes; at 2047 it would end at
            // 2048.
            errText = rangeText;
            return 5;
        }
        out.push_back(std::move(entry));
    }
    entries = std::move(out);
    return 0;
}
