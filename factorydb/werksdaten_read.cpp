/*
 * Reads the factory data, as a sorted part-number list or as one full record, and checks whether a
 * store holds the tables the program needs. A single record is filled by walking the field table,
 * then completed from the log store, and last brought into the ranges the rest of the program
 * expects. Errors of the factory store are thrown as FieldError and reported in one place, while a
 * failed log read only leaves a text behind. The list and the global gWerksdaten_Count are
 * replaced together.
 */
#include "factorydb/werksdaten_read.h"

#include "factorydb/factorydb_globals.h"
#include "factorydb/factorydb_services.h"
#include "factorydb/log_queries.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/station_info.h"
#include "factorydb/store/store_reports.h"
#include "factorydb/factory_data_fields.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

#include <type_traits>
#include <variant>

using namespace kiv::factorydb::store;

namespace {

const QString kReadTitle = QStringLiteral("DB_ADO_Read_Werksdaten");
const QString kCheckTitle = QStringLiteral("DB_ADO_Check_Werksdatenbank");

// Fills rec in place from an existing row. The table fields come first, because the log read is
// given the same record; the range checks and resets follow for both outcomes of that read.
void readRow(const RowReader& f, WERKSDATEN_STR& rec, const QString& partNumber, int16_t skipLogCounts,
             QString& errText)
{
    for (const kiv::factorydb::FactoryDataField& field : kiv::factorydb::factoryDataFields()) {
        const QString column = QString::fromLatin1(field.column);
        // The type of the member picks the reading method and the kind refines it: a text of kind
        // TestDate takes today's date without looking at the column, and an int16_t of kind Flag
        // goes through yesNo. The lambda is compiled once for each member type, so each if
        // constexpr branch has to fit only its own type.
        std::visit(
            [&](auto m) {
                // A reference, so the assignments below write into rec. The decay strips that
                // reference; without it the type comparisons would never match.
                auto& v = rec.*m;
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, QString>)
                    v = field.kind == kiv::factorydb::FieldKind::TestDate
                            ? kiv::factorydb::store::now().date().toString(QStringLiteral("dd.MM.yy"))
                            : f.text(column);
                else if constexpr (std::is_same_v<V, int16_t>)
                    v = field.kind == kiv::factorydb::FieldKind::Flag ? f.yesNo(column) : f.int16(column);
                else
                    v = f.int32(column);
            },
            field.member);
    }
    // 0 asks for the log fields; another value leaves those of rec as they are.
    if (skipLogCounts == 0) {
        int32_t value = 0;
        QString logErr;
        if (DB_ADO_Read_Logdaten(1, rec, partNumber, value, logErr).toInt() != 0) {
            // not the serial and counts of the record read before
            rec.Fertigungsauftrag.clear();
            rec.Seriennummer = 0;
            rec.Stueck = 0;
            rec.Stueck_Geloggt = 0;
            // a station without a log store has nothing to read
            if (!gLogdatenbank_Path.trimmed().isEmpty())
                errText = LNG_Get_Text(4308) + QStringLiteral("\r\n") + logErr;
        }
    }
    // A value outside the range falls back to 0 and is not moved to the nearest limit: a type of 3
    // becomes 0, not 2.
    if (rec.CAN_HW_Type < 0 || rec.CAN_HW_Type > 2)
        rec.CAN_HW_Type = 0;
    if (rec.Bootloader_CAN_Bus < 0 || rec.Bootloader_CAN_Bus > 4)
        rec.Bootloader_CAN_Bus = 0;
    // a negative count gives the one element 0, as the sticker list does
    rec.Trace_Code_List.assign(size_t(rec.Trace_Codes < 0 ? 0 : rec.Trace_Codes) + 1, 0);
    // Reset whatever the row held, so that nothing of a part number read earlier stays in these
    // fields.
    rec.Trace_Code_Index = 0;
    rec.BL_Version = 0;
    rec.SW_Version.clear();
    rec.Library_Version = 0;
}

} // namespace

int16_t DB_ADO_Read_Werksdaten(int16_t mode, WERKSDATEN_STR& rec, const QString& partNumber,
                               int16_t skipLogCounts, QString& errText)
{
    // Also the answer for an empty list and for a mode other than 0 and 1.
    int16_t result = 3;
    const auto open = openFactoryStore(kReadTitle, &errText);
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    try {
        const QString table = c.ident(QStringLiteral("Werksdaten"));
        if (mode == 1) {
            const QueryResult q = c.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                              .arg(table, c.ident(QStringLiteral("Teilenummer"))),
                                          {partNumber});
            if (!q.ok)
                throw FieldError{q.error};
            // Leaves before readRow, so rec is unchanged when the part number is not found.
            if (q.rows.empty())
                return 7;
            readRow(RowReader(q.rows, 0), rec, partNumber, skipLogCounts, errText);
            result = 0;
        } else if (mode == 0) {
            const QueryResult q = c.query(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                                              .arg(c.ident(QStringLiteral("Teilenummer")),
                                                   c.ident(QStringLiteral("Bezeichnung")),
                                                   c.ident(QStringLiteral("RelMatrix_Adapter")), table));
            if (!q.ok)
                throw FieldError{q.error};
            std::vector<WERKSDATEN_LIST_STR> list;
            list.reserve(q.rows.size());
            for (size_t i = 0; i < q.rows.size(); ++i) {
                const RowReader f(q.rows, i);
                list.push_back({f.text(QStringLiteral("Teilenummer")), f.text(QStringLiteral("Bezeichnung")),
                                f.text(QStringLiteral("RelMatrix_Adapter"))});
            }
            sortByKeyText(list, [](const WERKSDATEN_LIST_STR& r) { return r.Teilenummer; });
            // Checked before the cast to int16_t below, which holds at most 32767; a longer list
            // is reported and the former one stays.
            if (list.size() > size_t(INT16_MAX))
                throw FieldError{QStringLiteral("Overflow (list of %1 rows)").arg(list.size())};
            // an empty table leaves the list read before (and the result 3)
            if (!list.empty()) {
                rec.Liste = std::move(list);
                gWerksdaten_Count = int16_t(rec.Liste.size());
                result = 0;
            }
        }
    } catch (const FieldError& e) {
        reportCaught(kReadTitle, e.description, &errText);
    }
    return result;
}

// Returns 0 when both tables are present and 6 in all other cases, so the caller cannot tell a
// store that does not open from one that lacks a table.
QVariant DB_ADO_Check_Werksdatenbank(const QString& path)
{
    int16_t result = 6;
    const auto open = openStore(path);
    if (!open)
        return result;
    ScopedConnection& c = *open;
    const QueryResult q = c.tableNames();
    if (!q.ok) {
        reportCaught(kCheckTitle, q.error);
        return result;
    }
    bool werksdaten = false, artikel = false;
    // The names are compared with case, so "werksdaten" does not count as "Werksdaten". The flags
    // only ever go from false to true, which makes the order of the tables irrelevant.
    for (const QVariantList& row : q.rows.values) {
        const QString name = row.value(0).toString();
        werksdaten = werksdaten || name == QLatin1String("Werksdaten");
        artikel = artikel || name == QLatin1String("Verkaufsartikel");
    }
    if (werksdaten && artikel)
        result = 0;
    return result;
}
