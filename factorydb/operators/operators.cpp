/*
 * Reads, looks up and logs the operators of the test-system store. The read and the login entry
 * each open their own connection through openStore and hand it showMissing to report a missing
 * store; without a connection they return 3 and do nothing more. The reader takes an operator's
 * level from productionLevel and drops those with level 0. Find_Probatix_User works purely on a
 * list already in memory, so the read has to come first.
 */
#include "factorydb/operators/operators.h"

#include "factorydb/store/field_values.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/station_info.h"
#include "factorydb/store/store_reports.h"
#include "factorydb/store/store_spec.h"
#include "shell/helpers/db_locations.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"
#include "shell/settings/settings_stores.h"

using namespace kiv::factorydb::store;

namespace kiv::factorydb::operators {

// The digit is counted from the end, so longer texts only grow at the front: in "A20000000" (9
// characters) index 1 is read, giving 2. Digits outside 1 to 4 and other characters also give 0.
int16_t productionLevel(const QString& berModus)
{
    if (berModus.size() < 8)
        return 0;
    const QChar c = berModus[berModus.size() - 8];
    return c >= QLatin1Char('1') && c <= QLatin1Char('4') ? int16_t(c.unicode() - '0') : 0;
}

} // namespace kiv::factorydb::operators

namespace {

// The path passes through maskSecrets before it is shown; a blank one is replaced by text 3772.
void showMissing(const QString& title)
{
    const QString path = maskSecrets(gProbatixdatenbank_Path);
    kiv::prompt::msgBox(QStringLiteral("Probatix-Datenbank nicht gefunden: ") + (path.trimmed().isEmpty() ? LNG_Get_Text(3772) : path) +
                            kiv::helpers::settingHint(QStringLiteral("Production"), QStringLiteral("ProbatixDatenbank")) +
                            kiv::helpers::settingsDocHint(),
                        kiv::prompt::Critical, title);
}

} // namespace

int16_t DB_ADO_Probatix_Read_Users(int16_t mode, const QString&, std::vector<USER_STR>& users)
{
    const QString title = QStringLiteral("DB_ADO_Probatix_Read_Users");
    const auto open = openStore(gProbatixdatenbank_Path, {[&] { showMissing(title); }});
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    // Checked after the store is opened, so even an unsupported mode brings up the box when the
    // store is missing.
    if (mode != 1)
        return 3;
    try {
        const QueryResult q = c.query(QStringLiteral("SELECT * FROM %1").arg(c.ident(QStringLiteral("UserList"))));
        if (!q.ok)
            throw FieldError{q.error};
        // Filled aside and moved to users only at the end, so a FieldError halfway through the
        // rows leaves the caller's list as it was.
        std::vector<USER_STR> list;
        for (size_t i = 0; i < q.rows.size(); ++i) {
            const RowReader f(q.rows, i);
            USER_STR u;
            u.BerModus = f.text(QStringLiteral("BerModus"));
            u.Berechtigung = kiv::factorydb::operators::productionLevel(u.BerModus);
            if (u.Berechtigung == 0)
                continue;
            u.UserID = f.text(QStringLiteral("UserID"));
            u.VorName = f.text(QStringLiteral("VorName"));
            u.NachName = f.text(QStringLiteral("NachName"));
            u.Name = u.VorName + QLatin1Char(' ') + u.NachName;
            u.UserPW = f.text(QStringLiteral("UserPW"));
            list.push_back(std::move(u));
        }
        sortByKeyText(list, [](const USER_STR& u) { return u.UserID; });
        if (list.empty())
            list.push_back(USER_STR{});
        users = std::move(list);
        return 0;
    } catch (const FieldError& e) {
        reportCaught(title, e.description);
        return 3;
    }
}

// The result is reset before the search, so users and result must be different vectors. With
// duplicate ids the first one wins.
int16_t Find_Probatix_User(const std::vector<USER_STR>& users, const QString& userId, std::vector<USER_STR>& result)
{
    result.assign(1, USER_STR{});
    for (const USER_STR& u : users)
        if (u.UserID == userId) {
            result[0] = u;
            break;
        }
    return 0;
}

int16_t DB_ADO_Probatix_Save_Login(const USER_STR& user, const QString& remark)
{
    const QString title = QStringLiteral("DB_ADO_Probatix_Save_Login");
    const auto open = openStore(gProbatixdatenbank_Path, {[&] { showMissing(title); }});
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    QStringList cols;
    // The column order must match the order of the values bound below.
    for (const char* n : {"UserID", "Name", "UserPW", "BerModus", "Datum", "PC", "Bemerkung"})
        cols << c.ident(QLatin1String(n));
    const ExecResult r = c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?)")
                                    .arg(c.ident(QStringLiteral("LoginStatistik")), cols.join(QStringLiteral(", "))),
                                {user.UserID, user.Name.toUpper(), QString(QLatin1String("")), user.BerModus,
                                 c.dateValue(now()), station().computerName,
                                 QStringLiteral("Login Programmierplatz: ") + remark});
    if (!r.ok) {
        reportCaught(title, r.error);
        return 3;
    }
    return 0;
}
