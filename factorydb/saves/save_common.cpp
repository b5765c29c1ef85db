/*
 * Provides the steps that the saves of the factory store share, from the backup to the keyed SQL
 * statement. A save calls backupBeforeSave first and stampAndWrite after it; the callback given to
 * the latter gets the open connection and can build its statement with writeKeyedRow.
 */
#include "factorydb/saves/save_common.h"

#include "factorydb/saves/factory_backup.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/station_info.h"
#include "factorydb/store/store_reports.h"

namespace kiv::factorydb::saves {

using namespace kiv::factorydb::store;

bool backupBeforeSave(const StoreSpec& spec, const QString& title, QString& errText)
{
    if (!spec.isFile())
        return true;
    QString why;
    // 0 also covers a missing backup folder and a store in use, both already shown in a box, so
    // the save goes on without a new copy.
    if (Backup_Werksdatenbank(spec.target, &why) == 0)
        return true;
    reportCaught(title, why, &errText);
    return false;
}

bool stampAndWrite(const StoreSpec& spec, const QString& title, QString& changeDate, QString& changeInfo,
                   QString& errText, const std::function<WriteOutcome(ScopedConnection&)>& write)
{
    const auto open = openCheckedStore(spec, &errText);
    if (!open)
        return false;
    // Stamped before the callback runs, so a callback that reads the same record writes the new
    // stamp. The record keeps it even when the write fails.
    changeDate = changeDateText();
    changeInfo = station().stationText();
    const WriteOutcome w = write(*open);
    if (w.error.isEmpty())
        return true;
    if (w.quiet)
        errText = w.error;
    else
        reportCaught(title, w.error, &errText);
    return false;
}

// Values bind by position: the key comes last for an update and first for an insert. A mode other
// than 0 or 1 deletes, so callers must map their own modes beforehand.
ExecResult writeKeyedRow(ScopedConnection& c, int16_t mode, const QString& table, const QString& keyColumn,
                         const QVariant& key, const QStringList& columns, const QVariantList& values)
{
    const QString t = c.ident(table);
    const QString k = c.ident(keyColumn);
    if (mode == 0) {
        QStringList sets;
        for (const QString& col : columns)
            sets << c.ident(col) + QStringLiteral(" = ?");
        return c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(t, sets.join(QStringLiteral(", ")), k),
                      QVariantList(values) << key);
    }
    if (mode == 1) {
        QStringList cols{k}, marks{QStringLiteral("?")};
        for (const QString& col : columns) {
            cols << c.ident(col);
            marks << QStringLiteral("?");
        }
        return c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(t, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      QVariantList{key} + values);
    }
    return c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t, k), {key});
}

} // namespace kiv::factorydb::saves
