/*
 * Saves one part number: an update first reads the stored row, then the store is backed up, the
 * record stamped and written, and the change logged. Column names and bound values both come from
 * the field table of factoryDataFields(), so the table alone decides what is stored and in which
 * order. The write itself runs as a callback of stampAndWrite in one transaction.
 */
#include "factorydb/saves/werksdaten_save.h"

#include "factorydb/saves/change_log.h"
#include "factorydb/saves/save_common.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/store_reports.h"
#include "factorydb/factory_data_fields.h"
#include "factorydb/werksdaten_read.h"
#include "shell/settings/settings_production.h"

#include <span>
#include <type_traits>
#include <variant>

using namespace kiv::factorydb;
using namespace kiv::factorydb::store;
using namespace kiv::factorydb::saves;

namespace {

const QString kTitle = QStringLiteral("DB_ADO_Save_Werksdaten");

// The stored fields after Teilenummer, the key.
std::span<const FactoryDataField> storedFields()
{
    // The key must be the first entry of the field table, because it is dropped here by position
    // and bound separately as the row's key.
    return std::span(factoryDataFields()).subspan(1);
}

QStringList columns()
{
    QStringList c;
    for (const FactoryDataField& f : storedFields())
        c << QString::fromLatin1(f.column);
    return c;
}

// The table entry holds a pointer to a record member, and the member's type picks the conversion:
// text is never Null, a flag becomes 0 or 1, and other numbers go in as int. A flag of -1 is thus
// stored as 1, while -1 in another number field stays -1.
QVariant valueOf(const FactoryDataField& f, const WERKSDATEN_STR& r)
{
    return std::visit(
        [&](auto m) -> QVariant {
            const auto& v = r.*m;
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>)
                return textValue(v);
            else if (f.kind == FieldKind::Flag)
                return v != 0 ? 1 : 0;
            else
                return int(v);
        },
        f.member);
}

QVariantList values(const WERKSDATEN_STR& r)
{
    QVariantList v;
    for (const FactoryDataField& f : storedFields())
        v << valueOf(f, r);
    return v;
}

// The write of the mode in one transaction.
WriteOutcome write(ScopedConnection& c, int16_t mode, const WERKSDATEN_STR& rec)
{
    Transaction t(c);
    if (!t.isActive())
        return {t.error()};
    const ExecResult r = writeKeyedRow(c, mode, QStringLiteral("Werksdaten"), QStringLiteral("Teilenummer"),
                                       textValue(rec.Teilenummer), columns(), mode == 2 ? QVariantList() : values(rec));
    if (!r.ok)
        return {r.error};
    // a delete of an absent part number leaves the table as wanted; an update whose row has
    // gone since the old-row read wrote nothing (no error box: nothing to change)
    if (mode == 0 && r.affected == 0)
        return {QStringLiteral("Teilenummer ") + rec.Teilenummer + QStringLiteral(" nicht in der Werksdatenbank"), true};
    if (!t.commit())
        return {t.error()};
    return {};
}

} // namespace

int16_t DB_ADO_Save_Werksdaten(int16_t mode, WERKSDATEN_STR& rec, QString& errText, QString& changeText)
{
    const StoreSpec spec = StoreSpec::fromSetting(gWerksdatenbank_Path);
    if (!storeExists(spec) || mode < 0 || mode > 2)
        return 3;
    WERKSDATEN_STR old;
    // Read before the backup, so an update of a part number that is not stored is refused without
    // shifting the backup generations. Insert and delete log against an empty old record.
    if (mode == 0) {
        QString readErr;
        const int16_t read = DB_ADO_Read_Werksdaten(1, old, rec.Teilenummer, 1, readErr);
        if (read != 0) {
            // callers without a box (scripts, batch) report the reason
            errText = read == 7 ? QStringLiteral("Teilenummer ") + rec.Teilenummer +
                                      QStringLiteral(" nicht in der Werksdatenbank")
                      : readErr.isEmpty() ? QStringLiteral("Werksdatenbank nicht lesbar: ") + maskSecrets(gWerksdatenbank_Path)
                                          : readErr;
            return 3;
        }
    }
    if (!backupBeforeSave(spec, kTitle, errText))
        return 3;
    if (!stampAndWrite(spec, kTitle, rec.Change_Date, rec.Change_Info, errText,
                       [&](ScopedConnection& c) { return write(c, mode, rec); }))
        return 3;
    QString body, logErr;
    // The row is already committed here, so a log failure is reported but the save still returns
    // 0. With the share folder missing logErr stays empty, since that case has shown its own box.
    if (Log_Save_Werksdaten(mode, rec, old, body, &logErr) == 0)
        changeText = body;
    else if (!logErr.isEmpty())
        reportCaught(kTitle, logErr, &errText);
    return 0;
}
