// Reading store values into record fields: texts trimmed, numbers checked against the
// width of their field, yes/no values as 0 or 1, and a row accessor that reports a missing
// column. A failed conversion throws FieldError, which the reading procedure catches.
#pragma once

#include "factorydb/store/scoped_connection.h"

#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kiv::factorydb::store {

struct FieldError {
    QString description;
};

// The value as text without outer blanks; Null, an empty value, or a value whose first
// character has the code 0, 16 or 128 gives "".
QString fieldText(const QVariant& v);
// The value as text for numeric use (not trimmed); "0" where fieldText gives "".
QString fieldNumberText(const QVariant& v);
// The number of a value, rounded half to even; FieldError when it is no number or does
// not fit between lo and hi.
int64_t fieldInteger(const QVariant& v, int64_t lo, int64_t hi, const QString& column);
inline int16_t fieldInt16(const QVariant& v, const QString& column)
{
    return int16_t(fieldInteger(v, INT16_MIN, INT16_MAX, column));
}
inline int32_t fieldInt32(const QVariant& v, const QString& column)
{
    return int32_t(fieldInteger(v, INT32_MIN, INT32_MAX, column));
}

// One row of a result, read by column name.
class RowReader {
public:
    RowReader(const Rows& rows, size_t row) : m_rows(rows), m_row(row) {}
    QVariant value(const QString& column) const;  // FieldError when the column is absent
    QString text(const QString& column) const { return fieldText(value(column)); }
    QString numberText(const QString& column) const { return fieldNumberText(value(column)); }
    int16_t int16(const QString& column) const { return fieldInt16(value(column), column); }
    int32_t int32(const QString& column) const { return fieldInt32(value(column), column); }
    // The absolute value (a stored True of -1 gives 1).
    int16_t absFlag(const QString& column) const;
    // 1 for any non-zero value, else 0 (a yes/no column holds only these two).
    int16_t yesNo(const QString& column) const { return int16(column) != 0 ? 1 : 0; }

private:
    const Rows& m_rows;
    size_t m_row;
};

// The one order of the key lists on every back-end: the case-folded text, then the text.
bool keyTextLess(const QString& a, const QString& b);
template <class T, class Key>
void sortByKeyText(std::vector<T>& items, Key key)
{
    // the folded keys are made once, not in every comparison
    struct Entry {
        QString folded;
        size_t index;
    };
    std::vector<Entry> order;
    order.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order.push_back({key(items[i]).toCaseFolded(), i});
    std::stable_sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        const int c = QString::compare(a.folded, b.folded, Qt::CaseSensitive);
        if (c != 0)
            return c < 0;
        return QString::compare(key(items[a.index]), key(items[b.index]), Qt::CaseSensitive) < 0;
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const Entry& e : order)
        sorted.push_back(std::move(items[e.index]));
    items = std::move(sorted);
}

} // namespace kiv::factorydb::store
