/*
 * Loads and saves the table IO_DEF_Setup, a list of names with two yes/no selections each. Loading
 * replaces the caller's list only after the whole table has been read. Saving writes just the
 * entries marked as removed, added or changed, all inside one transaction, and stamps the written
 * rows with time and station. Yes is -1 throughout, in the marks as well as in the stored
 * selections.
 */
#include "factorydb/znr/io_def_setup.h"

#include "factorydb/store/field_values.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/scoped_connection.h"
#include "factorydb/store/station_info.h"
#include "factorydb/store/store_reports.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"

using namespace kiv::factorydb::store;

namespace {

const QString kReadTitle = QStringLiteral("DB_ADO_Read_Setup_DB");
const QString kSaveTitle = QStringLiteral("DB_ADO_Save_Setup_DB");

constexpr int16_t kTrue = -1;

// Accepts the forms in which a yes may arrive: numbers first, then words. "1", "-1" and "0.5" give
// -1, "0" gives 0, "True" and "yes" give -1, while null and other text give 0.
int16_t boolValue(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        return d != 0 ? kTrue : 0;
    const QString t = v.toString().trimmed().toLower();
    return (t == QLatin1String("true") || t == QLatin1String("yes")) ? kTrue : 0;
}

struct SaveError {
    QString description;
};

} // namespace

int16_t DB_ADO_Read_Setup_DB(IoDefSetupList& list, int16_t& count)
{
    // Cleared first, so each failure returns with a count of 0.
    count = 0;
    const auto open = openStore(gWerksdatenbank_Path);
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    // %1 stands twice in the text and both places get the name column, so the rows arrive sorted
    // by it.
    const QueryResult q = c.query(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %1")
                                      .arg(c.ident(QStringLiteral("DB_Name")), c.ident(QStringLiteral("Select_KIV")),
                                           c.ident(QStringLiteral("Select_JQ")), c.ident(QStringLiteral("IO_DEF_Setup"))));
    if (!q.ok) {
        reportCaught(kReadTitle, q.error);
        return 3;
    }
    // An empty table is a success, but list keeps its former entries; the caller has to go by
    // count.
    if (q.rows.empty())
        return 0;
    if (q.rows.size() > size_t(INT16_MAX)) {
        reportCaught(kReadTitle, QStringLiteral("Overflow (%1 rows)").arg(q.rows.size()));
        return 3;
    }
    IoDefSetupList read;
    read.reserve(q.rows.size());
    for (const QVariantList& row : q.rows.values) {
        IO_DEF_SETUP_STR e;
        e.DB_Name = fieldText(row.value(0));
        e.Select_KIV = boolValue(row.value(1));
        e.Select_JQ = boolValue(row.value(2));
        read.push_back(e);
    }
    list = std::move(read);
    count = int16_t(list.size());
    return 0;
}

int16_t DB_ADO_Save_Setup_DB(int16_t mode, IoDefSetupList& list, int16_t count, IoDefSetupList& second,
                             int16_t secondCount)
{
    const auto open = openStore(gWerksdatenbank_Path);
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    // Another mode has nothing to write and returns 0 without starting a transaction.
    if (mode != 0 && mode != 1)
        return 0;
    // Taken once before the loops, so that the rows of one save carry the same time and station.
    const QString date = changeDateText();
    const QString info = station().stationText();
    const QString table = c.ident(QStringLiteral("IO_DEF_Setup"));
    const QString name = c.ident(QStringLiteral("DB_Name"));
    const QString kiv = c.ident(QStringLiteral("Select_KIV"));
    const QString jq = c.ident(QStringLiteral("Select_JQ"));
    const QString cd = c.ident(QStringLiteral("Change_Date"));
    const QString ci = c.ident(QStringLiteral("Change_Info"));
    const auto marked = [](int16_t m) { return m == kTrue; };
    // Stores -1 for exactly -1 and 0 for any other value, so a selection of 1 would be written as
    // 0.
    const auto sel = [](int16_t v) { return QVariant(int(v == kTrue ? kTrue : 0)); };
    try {
        Transaction t(c);
        if (!t.isActive())
            throw SaveError{t.error()};
        // Turns a failed statement into a SaveError, so the first failure ends the save before the
        // commit is reached.
        const auto run = [&](const QString& sql, const QVariantList& binds) {
            const ExecResult r = c.exec(sql, binds);
            if (!r.ok)
                throw SaveError{r.error};
        };
        if (mode == 0) {
            // Deletes run before inserts, so a name that was removed and added again does not meet
            // its old row. The loop stops at the count or at the end of the list, whichever comes
            // first.
            for (int16_t i = 0; i < secondCount && size_t(i) < second.size(); ++i)
                if (marked(second[size_t(i)].Removed))
                    run(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, name), {second[size_t(i)].DB_Name});
            for (int16_t i = 0; i < count && size_t(i) < list.size(); ++i) {
                const IO_DEF_SETUP_STR& e = list[size_t(i)];
                if (marked(e.Added))
                    run(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)")
                            .arg(table, name, kiv, jq, cd, ci),
                        {e.DB_Name, sel(e.Select_KIV), sel(e.Select_JQ), date, info});
            }
        } else {
            // The name finds the row and is not itself written, so this mode changes selections
            // but cannot rename an entry.
            for (int16_t i = 0; i < count && size_t(i) < list.size(); ++i) {
                const IO_DEF_SETUP_STR& e = list[size_t(i)];
                if (marked(e.Changed))
                    run(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ?")
                            .arg(table, kiv, jq, cd, ci, name),
                        {sel(e.Select_KIV), sel(e.Select_JQ), date, info, e.DB_Name});
            }
        }
        // The save counts only once the commit has succeeded; a failed one is reported like a
        // failed statement and returns 3.
        if (!t.commit())
            throw SaveError{t.error()};
    } catch (const SaveError& e) {
        reportCaught(kSaveTitle, e.description);
        return 3;
    }
    return 0;
}
