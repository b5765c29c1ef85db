/*
 * Converts store values to texts and range-checked integers. Yes/no values first become "-1" or
 * "0", so that they take the same path as stored numbers. The integer readers build on the number
 * text, and RowReader adds the lookup by column name; failures leave as FieldError.
 */
#include "factorydb/store/field_values.h"

#include "projectdb/dbaccess/db_fields.h"

#include <QMetaType>
#include <cmath>

namespace kiv::factorydb::store {
namespace {

// A yes/no value as the number the stores keep (-1 or 0); any other value as it is.
QVariant storedValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    return v;
}

} // namespace

QString fieldText(const QVariant& v)
{
    return DB_Field_Trim(storedValue(v));
}

QString fieldNumberText(const QVariant& v)
{
    return DB_Field_Number(storedValue(v));
}

int64_t fieldInteger(const QVariant& v, int64_t lo, int64_t hi, const QString& column)
{
    const QString s = fieldNumberText(v).trimmed();
    bool ok = false;
    // Whole numbers are parsed directly, which keeps digits a double would lose. Other texts go
    // through a double: in the default rounding mode "2.5" gives 2 and "3.5" gives 4.
    int64_t n = s.toLongLong(&ok);
    if (!ok) {
        const double d = s.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw FieldError{QStringLiteral("Type mismatch (%1: %2)").arg(column, s)};
        // The range is checked before the cast, because casting a double that does not fit is
        // undefined.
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
    // Read at 32 bits so that -32768 becomes 32768 and is reported as an overflow instead of
    // wrapping.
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
    // Breaks ties between texts that differ only in case: "A" comes before "a".
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace kiv::factorydb::store
