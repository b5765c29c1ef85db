#include "factorydb/store/field_values.h"

#include <QMetaType>
#include <cmath>

namespace kiv::factorydb::store {
namespace {

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

QString rawText(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    return v.toString();
}

bool emptyValue(const QVariant& v, const QString& s)
{
    if (v.isNull() || !v.isValid() || s.isEmpty())
        return true;
    const ushort c = s[0].unicode();
    return c == 0 || c == 16 || c == 128;
}

} // namespace

QString fieldText(const QVariant& v)
{
    const QString s = rawText(v);
    return emptyValue(v, s) ? QString(QLatin1String("")) : trimBlanks(s);
}

QString fieldNumberText(const QVariant& v)
{
    const QString s = rawText(v);
    return emptyValue(v, s) ? QStringLiteral("0") : s;
}

int64_t fieldInteger(const QVariant& v, int64_t lo, int64_t hi, const QString& column)
{
    const QString s = fieldNumberText(v).trimmed();
    bool ok = false;
    int64_t n = s.toLongLong(&ok);
    if (!ok) {
        const double d = s.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw FieldError{QStringLiteral("Type mismatch (%1: %2)").arg(column, s)};
        const double r = std::nearbyint(d);
        if (r < double(lo) || r > double(hi))
            throw FieldError{QStringLiteral("Overflow (%1: %2)").arg(column, s)};
        n = int64_t(r);
    }
    if (n < lo || n > hi)
        throw FieldError{QStringLiteral("Overflow (%1: %2)").arg(column, s)};
    return n;
}

QVariant RowReader::value(const QString& column) const
{
    const int i = m_rows.column(column);
    if (i < 0)
        throw FieldError{QStringLiteral("Item not found in this collection (column %1)").arg(column)};
    return m_rows.values.at(m_row).at(i);
}

int16_t RowReader::absFlag(const QString& column) const
{
    const int32_t n = int32(column);
    const int32_t a = n < 0 ? -n : n;
    if (a > INT16_MAX)
        throw FieldError{QStringLiteral("Overflow (%1: %2)").arg(column).arg(n)};
    return int16_t(a);
}

bool keyTextLess(const QString& a, const QString& b)
{
    const int c = QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive);
    if (c != 0)
        return c < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace kiv::factorydb::store
