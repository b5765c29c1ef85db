/*
 * Turns raw field values into text or numbers. The DB_Field functions share one test for emptiness
 * and differ in what they return for an empty field; the number functions parse text and round
 * with range checks, returning nullopt where no value fits.
 */
#include "projectdb/dbaccess/db_fields.h"

#include "shell/helpers/path_helpers.h"

#include <QRegularExpression>
#include <cmath>

bool DB_Field_Is_Empty(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return true;
    const QString s = value.toString();
    if (s.isEmpty())
        return true;
    const char16_t c = s.at(0).unicode();
    // Only the first character decides: one of these three makes the whole field empty, whatever
    // follows.
    return c == 0 || c == 0x10 || c == 0x80;
}

QString DB_Field_Trim(const QVariant& value)
{
    return DB_Field_Is_Empty(value) ? QString() : kiv::helpers::trimBlanks(value.toString());
}

QString DB_Field_Text(const QVariant& value)
{
    return DB_Field_Is_Empty(value) ? QString() : value.toString();
}

QString DB_Field_Number(const QVariant& value)
{
    return DB_Field_Is_Empty(value) ? QStringLiteral("0") : value.toString();
}

QString DB_Field_Write_Text(const QVariant& value)
{
    return DB_Field_Is_Empty(value) ? QStringLiteral(" ") : value.toString();
}

namespace kiv::db {

// The whole text must be a number, with point or comma: "1,5" gives 1.5, ".5" gives 0.5, while "."
// and "1e400" give nullopt.
std::optional<double> strictNumber(const QString& text)
{
    static const QRegularExpression rx(QStringLiteral("^\\s*([+-]?)(\\d*)(?:[.,](\\d*))?(?:[eE]([+-]?\\d+))?\\s*$"));
    const auto m = rx.match(text);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return std::nullopt;
    QString canon = m.captured(1) + (m.capturedLength(2) ? m.captured(2) : QStringLiteral("0"));
    if (m.capturedLength(3))
        canon += u'.' + m.captured(3);
    if (m.capturedLength(4))
        canon += u'e' + m.captured(4);
    bool ok = false;
    const double v = canon.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Takes what it can from the start after dropping blanks and tabs: "12 34abc" gives 1234, "1,5"
// gives 1, "abc" gives 0.
double leadingNumber(const QString& text)
{
    QString s;
    for (QChar c : text)
        if (c != u' ' && c != u'\t')
            s += c;
    static const QRegularExpression rx(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto m = rx.match(s);
    if (!m.hasMatch())
        return 0.0;
    const double v = m.captured(0).toDouble();
    return std::isfinite(v) ? v : 0.0;
}

std::optional<int16_t> roundToInt16(double value)
{
    // So 2.5 becomes 2 and 3.5 becomes 4.
    const double r = std::nearbyint(value); // the default rounding mode rounds halves to even
    // Checked after rounding: 32767.4 passes, 32767.5 doesn't. The negated form also turns away
    // NaN.
    if (!(r >= -32768.0 && r <= 32767.0))
        return std::nullopt;
    return int16_t(r);
}

std::optional<int32_t> roundToInt32(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return std::nullopt;
    return int32_t(r);
}

std::optional<int16_t> strictInt16(const QString& text)
{
    const auto v = strictNumber(text);
    return v ? roundToInt16(*v) : std::nullopt;
}

} // namespace kiv::db
