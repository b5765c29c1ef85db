/*
 * Turns settings texts into numbers and dates, and dates back into text. The number readers share
 * one scanner, which yields the value, how far it read and whether it met a digit. The lenient
 * readers use only the value, while the strict one also demands that the whole text was consumed.
 * Overflow travels as nullopt, so a caller can tell it from a real 0. The date functions depend on
 * the system locale and share one format, so that written dates can be read again.
 */
#include "shell/settings/settings_values.h"

#include <QLocale>
#include <cmath>

namespace kiv::settings {
namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// Reads a number from the start of s (blanks inside ignored); sets used to the characters
// consumed; nullopt on overflow.
std::optional<double> leadingNumber(const QString& s, qsizetype& used, bool& hadDigits)
{
    qsizetype i = 0;
    hadDigits = false;
    auto skip = [&] { while (i < s.size() && isBlank(s[i])) ++i; };
    skip();
    if (i + 1 < s.size() && s[i] == QLatin1Char('&') && (s[i + 1] == QLatin1Char('H') || s[i + 1] == QLatin1Char('h'))) {
        i += 2;
        QString digits;
        while (i < s.size()) {
            if (isBlank(s[i])) { ++i; continue; }
            if (!isxdigit(s[i].toLatin1()) || s[i].unicode() > 127)
                break;
            digits += s[i++];
        }
        used = i;
        hadDigits = !digits.isEmpty();
        // Leading zeros must not count towards the width tested below: "&H0FFFF" is a 4-digit
        // number. One zero stays so that "&H0" still has a digit.
        while (digits.startsWith(QLatin1Char('0')) && digits.size() > 1)
            digits.remove(0, 1);
        if (digits.isEmpty())
            return 0.0;
        if (digits.size() > 8)
            return std::nullopt;
        const quint32 v = digits.toUInt(nullptr, 16);
        // The digit count picks the signed width, so "&HFFFF" gives -1, "&H10000" gives 65536 and
        // "&HFFFFFFFF" gives -1 again.
        if (digits.size() <= 4)
            return double(int16_t(uint16_t(v)));
        return double(int32_t(v));
    }
    QString num;
    bool digit = false, dot = false, exp = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        num += s[i++];
    while (i < s.size()) {
        const QChar c = s[i];
        if (isBlank(c)) { ++i; continue; }
        if (c.isDigit() && c.unicode() < 128) { num += c; digit = true; ++i; continue; }
        if (c == QLatin1Char('.') && !dot && !exp) { num += c; dot = true; ++i; continue; }
        if ((c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('d') || c == QLatin1Char('D')) && digit && !exp) {
            // an exponent only counts when digits follow
            qsizetype j = i + 1;
            QString e = QStringLiteral("e");
            if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')))
                e += s[j++];
            if (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) {
                num += e;
                exp = true;
                i = j;
                continue;
            }
        }
        break;
    }
    used = i;
    hadDigits = digit;
    if (!digit)
        return 0.0;
    bool ok = false;
    const double v = num.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int64_t> roundInto(double v, int64_t min, int64_t max)
{
    const double r = std::nearbyint(v); // the default rounding mode rounds halves to even
    // The limits apply to the rounded value: with a maximum of 32767, 32767.4 fits but 32767.5
    // rounds to 32768 and is refused.
    if (r < double(min) || r > double(max))
        return std::nullopt;
    return int64_t(r);
}

} // namespace

std::optional<double> val(const QString& text)
{
    qsizetype used = 0;
    bool digits = false;
    return leadingNumber(text, used, digits);
}

std::optional<int64_t> valInt(const QString& text, int64_t min, int64_t max)
{
    const auto v = val(text);
    if (!v)
        return std::nullopt;
    return roundInto(*v, min, max);
}

std::optional<int16_t> strictInt16(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype used = 0;
    bool digits = false;
    const auto v = leadingNumber(t, used, digits);
    // Without the digit test a lone "&H" would pass as 0, and without the length test "12abc"
    // would pass as 12. Blanks between digits count as consumed, so "1 000" is accepted as 1000.
    if (!v || !digits || used != t.size())
        return std::nullopt;
    const auto r = roundInto(*v, -32768, 32767);
    if (!r)
        return std::nullopt;
    return int16_t(*r);
}

namespace {
QString fullYearFormat()
{
    QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
    // The test keeps a format that already has "yyyy" from being doubled; "dd.MM.yy" becomes
    // "dd.MM.yyyy".
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}
} // namespace

QString dateText(const QDate& date)
{
    return QLocale::system().toString(date, fullYearFormat());
}

std::optional<QDate> parseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QLocale loc = QLocale::system();
    // The format dateText writes is tried first, then the locale's own short and long forms; ISO
    // dates such as 2024-03-05 are the last resort.
    for (const QString& f : {fullYearFormat(), loc.dateFormat(QLocale::ShortFormat), loc.dateFormat(QLocale::LongFormat)}) {
        const QDate d = loc.toDate(t, f);
        if (d.isValid())
            return d;
    }
    const QDate iso = QDate::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

} // namespace kiv::settings
