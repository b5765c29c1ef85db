// What the pin, list and rule tables share: the version as a float, flags from texts and
// values, the comment cut of the test-adapter columns, and per record one table that maps
// column names to fields (used by the variant rules and the column defaults).
#pragma once

#include "projectdb/dbaccess/recordset.h"
#include "projectdb/io_def_records.h"

#include <QString>
#include <cstdint>

struct MCU_HW_DEF_STR;
#include <optional>
#include <vector>

// The text trimmed and cut at its first "//" (else its first "#"), trimmed again.
QString Strip_Comment(const QString& text);

namespace kiv::projectdb {

// The DB_Version of gMCU_HW_DEF as a float, converted strictly; a text that is no number fails.
double ioDefVersionF();
// The same, read leniently: the leading number, 0 when there is none.
double ioDefVersionLenient();

// A truth value: True or False in any case, or a number (true when not 0); true is -1.
std::optional<int16_t> truthValue(const QString& text);
// The same, failing (DbFailure) when the text is none; what names the column.
int16_t flagOf(const QString& text, const char* what);
// A stored yes/no value taken as it is; an empty value or a text that is no truth value fails.
int16_t storedFlag(const QVariant& value, const char* what);
// A flag as it is stored: -1 or 0.
inline int flagToStore(int16_t flag) { return flag != 0 ? -1 : 0; }

// Sets a text column; an empty text is stored as an empty text (not as no value).
void setText(kiv::db::Recordset& rs, const char* name, const QString& text);

// Column readers: trimmed text; "0" for an empty value (untrimmed); trimmed without comment.
QString trimmedField(kiv::db::Recordset& rs, const char* name);
QString numberField(kiv::db::Recordset& rs, const char* name);
QString strippedField(kiv::db::Recordset& rs, const char* name);

// One column of a record: the field it fills and whether a variant rule may set it, a
// column default fills it and (common pins) a link may copy it.
enum ColumnUse : unsigned { kRule = 1, kDefault = 2, kLink = 4 };
enum class FieldKind { Text, Flag, Int16, Int32 };

template <class R>
struct ColumnField {
    const char* column;
    FieldKind kind;
    QString R::*text = nullptr;
    int16_t R::*i16 = nullptr;
    int32_t R::*i32 = nullptr;
    unsigned use = kRule | kDefault;
};

const std::vector<ColumnField<PORT_PIN_DEF_STR>>& portColumns();
const std::vector<ColumnField<ANALOG_PIN_DEF_STR>>& analogColumns();
const std::vector<ColumnField<COMMON_PIN_DEF_STR>>& commonColumns();
// The field of the module description row a rule may set (exact case), or nullptr.
QString* mcuRuleField(MCU_HW_DEF_STR& record, const QString& column);

// The entry of that column (exact case) with that use, or nullptr.
template <class R>
const ColumnField<R>* findColumn(const std::vector<ColumnField<R>>& table, const QString& column, unsigned use)
{
    for (const ColumnField<R>& c : table)
        if ((c.use & use) && column == QLatin1String(c.column))
            return &c;
    return nullptr;
}

// How a text goes into a field: a rule's value (flags as truth values) or a column
// default (flags true when the leading number is not 0). Integers are converted strictly;
// DbFailure when the text does not convert.
enum class TextSource { Rule, ColumnDefault };
int16_t int16FromText(const QString& text, const char* what);
int32_t int32FromText(const QString& text, const char* what);
int16_t flagFromText(const QString& text, const char* what, TextSource source);

template <class R>
void setFieldFromText(R& record, const ColumnField<R>& c, const QString& text, TextSource source)
{
    switch (c.kind) {
    case FieldKind::Text: record.*(c.text) = text; break;
    case FieldKind::Flag: record.*(c.i16) = flagFromText(text, c.column, source); break;
    case FieldKind::Int16: record.*(c.i16) = int16FromText(text, c.column); break;
    case FieldKind::Int32: record.*(c.i32) = int32FromText(text, c.column); break;
    }
}

// The field as text (links copy texts only).
template <class R>
QString fieldText(const R& record, const ColumnField<R>& c)
{
    return c.text ? record.*(c.text) : QString();
}

} // namespace kiv::projectdb
