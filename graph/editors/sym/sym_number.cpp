// Number reading and writing of the symbol files.
#include "graph/editors/sym/sym_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kiv::sym {

namespace {

bool skippable(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Returns -1 for a character that is no hexadecimal digit; the callers use that as their stop or
// reject sign.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

double symVal(const QString& text)
{
    // Collect the characters that count, blanks left out.
    QString s;
    // Blanks are dropped before any parsing, so they do not separate numbers: "1 234" reads as
    // 1234.
    s.reserve(text.size());
    for (QChar c : text)
        if (!skippable(c))
            s += c;
    int i = 0;
    const int n = int(s.size());
    // The value grows in a double and does not wrap at 32 bits: "&HFFFFFFFF" is 4294967295. In
    // octal an 8 ends the number, so "&O18" is 1.
    if (n >= 2 && s[0] == u'&' && (s[1] == u'H' || s[1] == u'h' || s[1] == u'O' || s[1] == u'o')) {
        const bool hex = s[1] == u'H' || s[1] == u'h';
        double v = 0;
        for (i = 2; i < n; ++i) {
            const int d = hexDigit(s[i]);
            if (d < 0 || (!hex && d > 7))
                break;
            v = v * (hex ? 16 : 8) + d;
        }
        return v;
    }
    // The accepted characters are rebuilt as plain ASCII, because std::from_chars needs char text
    // and knows "e" but not "D" as exponent mark.
    std::string num;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        num += char(s[i++].unicode());
    bool digits = false;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        num += char(s[i++].unicode());
        digits = true;
    }
    if (i < n && s[i] == u'.') {
        num += '.';
        ++i;
        while (i < n && s[i].unicode() >= u'0' && s[i].unicode() <= u'9') {
            num += char(s[i++].unicode());
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // The exponent is gathered separately and joined only when it has digits. "1.5D3" gives 1500,
    // while "3E" or "3E+" stays 3.
    if (i < n && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
        std::string exp = "e";
        int j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            exp += char(s[j++].unicode());
        bool expDigits = false;
        while (j < n && s[j].unicode() >= u'0' && s[j].unicode() <= u'9') {
            exp += char(s[j++].unicode());
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    double v = 0;
    const char* b = num.data();
    // std::from_chars accepts a leading minus but no plus.
    if (*b == '+')
        ++b;
    std::from_chars(b, num.data() + num.size(), v);
    return v;
}

// NaN and the limits are handled before the cast, since converting a double outside the int32_t
// range is undefined in C++. 2.5 gives 2, 3.5 gives 4 and 1e12 gives 2147483647.
int32_t roundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::nearbyint(value); // the default rounding mode: halves to even
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

int16_t roundToInt16(double value)
{
    const int32_t v = roundToInt32(value);
    if (v > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    if (v < std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    return int16_t(v);
}

// Eight digits fill exactly 32 bits, so the length limit rules out overflow. One wrong character
// rejects the entire text, unlike in leadingHexValue.
std::optional<uint32_t> hexDigitsValue(const QString& digits)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    uint32_t v = 0;
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + uint32_t(d);
    }
    return v;
}

// "1Fx" gives 31. With more than eight digits the top ones are shifted out: "123456789" gives
// hexadecimal 23456789.
uint32_t leadingHexValue(const QString& text)
{
    uint32_t v = 0;
    for (QChar c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            break;
        v = v * 16 + uint32_t(d);
    }
    return v;
}

QString shortestDecimal(double value)
{
    // Also catches negative zero, which would otherwise be written as "-0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[400];
    const double a = std::fabs(value);
    const auto fmt = (a >= 1e-6 && a < 1e15) ? std::chars_format::fixed : std::chars_format::scientific;
    const auto r = std::to_chars(buf, buf + sizeof buf, value, fmt);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// Uses the fixed form at any magnitude so that the digits can be counted: 0.25 gives 2 and 1e-7
// gives 7, where an exponent form would hide the places.
int decimalPlaces(double value)
{
    if (value == 0 || !std::isfinite(value))
        return 0;
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    const std::string s(buf, r.ptr);
    const auto dot = s.find('.');
    return dot == std::string::npos ? 0 : int(s.size() - dot - 1);
}

} // namespace kiv::sym
