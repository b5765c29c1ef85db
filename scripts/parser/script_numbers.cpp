// Number forms of script parameters.
#include "scripts/parser/script_numbers.h"

#include <cmath>

namespace kiv::scripts {
namespace {
// Recognises and converts numbers written in decimal or with "&H". isNumber tests only the form,
// through isDecimal and hexDigits, while numberValue repeats that test and then checks the size,
// so "1e999" is a number without a value. hexMarked and canNumberForm rewrite other hexadecimal
// spellings to "&H" but do not validate the result; callers test it afterwards with isNumber or
// numberValue.
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// The trimmed text's range [a, b).
void trimmedRange(const QString& t, qsizetype& a, qsizetype& b)
{
    a = 0;
    b = t.size();
    while (a < b && isBlank(t[a]))
        ++a;
    while (b > a && isBlank(t[b - 1]))
        --b;
}

bool isDecimal(const QString& t)
{
    qsizetype i, b;
    trimmedRange(t, i, b);
    if (i < b && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < b && isDigit(t[i]))
        ++i, ++digits;
    if (i < b && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < b && isDigit(t[i]))
            ++i, ++digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (digits == 0)
        return false;
    if (i < b && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < b && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        qsizetype exp = 0;
        while (i < b && isDigit(t[i]))
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    return i == b;
}

// The hexadecimal digits of an "&H" text, or "" when it is none.
QString hexDigits(const QString& t)
{
    qsizetype a, b;
    trimmedRange(t, a, b);
    // At least three characters are needed, so "&H" alone is refused. The length test comes first
    // and keeps t[a + 1] inside the text.
    if (b - a < 3 || t[a] != QLatin1Char('&') || (t[a + 1] != QLatin1Char('H') && t[a + 1] != QLatin1Char('h')))
        return {};
    for (qsizetype i = a + 2; i < b; ++i)
        if (!isHexDigit(t[i]))
            return {};
    return t.mid(a + 2, b - a - 2);
}
} // namespace

bool isNumber(const QString& text) { return isDecimal(text) || !hexDigits(text).isEmpty(); }

std::optional<double> numberValue(const QString& text)
{
    if (isDecimal(text)) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        return v;
    }
    QString digits = hexDigits(text);
    if (digits.isEmpty())
        return std::nullopt;
    // Leading zeros do not count towards the eight digits: "&H0000000FF" shrinks to "FF" and gives
    // 255. One digit is kept so that "&H0" stays 0.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return double(v);
}

QString hexMarked(const QString& field)
{
    // Tested first, so "&H1F" keeps its mark. "0x1F" and "1FH" both become "&H1F".
    if (isNumber(field))
        return field;
    QString t = field.toUpper();
    if (!t.contains(QLatin1Char('H')) && !t.contains(QLatin1String("0X")))
        return field;
    t.remove(QLatin1String("0X"));
    t.remove(QLatin1Char('H'));
    return QStringLiteral("&H") + t;
}

QString canNumberForm(const QString& field)
{
    QString t = field;
    if (t.contains(QLatin1String("0X"), Qt::CaseInsensitive)) {
        t.remove(QLatin1String("0X"), Qt::CaseInsensitive);
        return QStringLiteral("&H") + t;
    }
    if (t.contains(QLatin1Char('H'), Qt::CaseInsensitive)) {
        t.remove(QLatin1Char('H'), Qt::CaseInsensitive);
        return QStringLiteral("&H") + t;
    }
    return t;
}

// Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
double roundEven(double value) { return std::nearbyint(value); }

// The rounded value must fit a qlonglong, since converting a larger one is undefined; callers
// check the range.
QString wholeText(double value) { return QString::number(qlonglong(roundEven(value))); }

} // namespace kiv::scripts
