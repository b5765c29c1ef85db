/*
 * Fills event records from the station, the operator and the current order, and writes them to a
 * store that several stations share. A caller fills a record first and then passes it to the
 * status function, which checks the store file, writes and reports. Writing goes through a retry
 * loop around one complete transaction, so a busy store cannot leave the state row written without
 * the log row asked for with it. A watcher, if set, sees each call last, with its final status.
 * The warning flags and the watcher live in statics shared by all calls.
 */
#include "production/production_log.h"

#include "factorydb/logdb/run_log.h"
#include "factorydb/store/scoped_connection.h"
#include "factorydb/store/station_info.h"
#include "records/production_globals.h"
#include "production/station/production_station.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "platform/state/reset_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QThread>
#include <QtGlobal>

// The program's log of production events: notes only, off on standard error unless
// QT_LOGGING_RULES asks for "kiv.production.events.info=true".
Q_LOGGING_CATEGORY(lcProductionEvents, "kiv.production.events", QtWarningMsg)

namespace kiv::production {
namespace {
// One flag for a store that is absent, one for a store that is there but unusable, so each kind of
// warning goes out once until the next reset.
struct Store {
    bool missingWarned = false;
    bool failureWarned = false;
};
// Held in a function-local static, built on first use, so a caller that runs during the static
// initialisation of another source file still finds it constructed.
EventLogWatch& watch()
{
    static EventLogWatch w;
    return w;
}
Store& store()
{
    static Store s;
    return s;
}

using kiv::factorydb::store::ScopedConnection;
using kiv::factorydb::store::StoreKind;
using kiv::factorydb::store::StoreSpec;
using kiv::factorydb::store::Transaction;

// The order is a contract with stateValues: both lists have 13 entries and are paired by position.
// The key pc_network_name must stay first, because the UPDATE skips index 0 and binds the key at
// the end.
const QStringList& stateColumns()
{
    static const QStringList c{"pc_network_name", "pc_user_name",     "pc_last_update", "prog_version",
                               "prog_state",      "order_user",       "order_prog_box", "order_number",
                               "order_count_max", "order_count_done", "module_number",  "module_name",
                               "module_sw_version"};
    return c;
}

// pc_last_update takes the time of the attempt, not rec.time, so a row written after a wait
// carries the moment of writing. The same list feeds the state row and the log row, which
// therefore agree on it.
QVariantList stateValues(ScopedConnection& c, const PRODUCTION_LOG_STR& r)
{
    return {r.pc_network_name, r.pc_user_name,     c.dateValue(kiv::factorydb::store::now()), r.prog_version,
            int(r.prog_state), r.order_user,       int(r.order_prog_box),                    r.order_number,
            r.order_count_max, r.order_count_done, r.module_number,                          r.module_name,
            r.module_sw_version};
}

QString identList(ScopedConnection& c, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << c.ident(n);
    return out.join(QStringLiteral(", "));
}

// marks(3) gives "?, ?, ?"; the count must match the number of bound values.
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// One try of a call's rows: "" when written, else the store's error text, and whether
// another station held the store.
struct Attempt {
    QString error;
    bool busy = false;
};
Attempt failed(const QString& error, const QString& code) { return {error, kiv::factorydb::store::isBusyError(code, error)}; }

// Each try has its own connection and transaction and returns at the first failing step, before
// the commit. The transaction is declared after the connection and is therefore destroyed before
// it.
Attempt writeRowsOnce(PRODUCTION_LOG_STR& rec, bool writeLog)
{
    ScopedConnection c(StoreSpec{StoreKind::Sqlite, eventStorePath()});
    if (!c.isOpen())
        return failed(c.error(), c.errorCode());
    Transaction t(c);
    if (!t.isActive())
        return failed(t.error(), t.errorCode());
    const QString states = c.ident(QStringLiteral("pc_states"));
    const QString key = c.ident(QStringLiteral("pc_network_name"));
    const auto found = c.query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(states, key),
                               {rec.pc_network_name});
    if (!found.ok)
        return failed(found.error, found.code);
    // The count chooses between UPDATE and INSERT within the same transaction as the write.
    // Several rows with this name count as existing too, and the UPDATE then changes them all.
    const bool exists = !found.rows.empty() && found.rows.values[0].value(0).toInt() > 0;
    QVariantList values = stateValues(c, rec);
    kiv::factorydb::store::ExecResult r;
    if (exists) {
        QStringList sets;
        // Starts at 1 to leave the key out: 12 assignments, then the key as the 13th bind for the
        // WHERE clause.
        for (qsizetype i = 1; i < stateColumns().size(); ++i)
            sets << c.ident(stateColumns()[i]) + QStringLiteral(" = ?");
        QVariantList binds = values.mid(1);
        binds << rec.pc_network_name;
        r = c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(states, sets.join(QStringLiteral(", ")), key),
                   binds);
    } else {
        r = c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(states, identList(c, stateColumns()), marks(stateColumns().size())),
                   values);
    }
    if (!r.ok)
        return failed(r.error, r.code);
    if (writeLog) {
        // A title of 300 characters becomes 252 + 3 = 255, which passes this test unchanged on a
        // retry. The record belongs to the caller, who sees the shortened title afterwards.
        if (rec.log_title.size() > 255)
            rec.log_title = rec.log_title.left(252) + QStringLiteral("...");
        QStringList cols = stateColumns();
        cols << QStringLiteral("log_category") << QStringLiteral("log_type") << QStringLiteral("log_title")
             << QStringLiteral("log_text");
        QVariantList binds = values;
        binds << int(rec.log_category) << int(rec.log_type) << rec.log_title << rec.log_text;
        const auto l = c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(c.ident(QStringLiteral("pc_logs")), identList(c, cols), marks(cols.size())),
                              binds);
        if (!l.ok)
            return failed(l.error, l.code);
    }
    // An empty text means success to writeRows, so a failed commit without a message needs a text
    // of its own.
    if (!t.commit())
        return failed(t.error().isEmpty() ? QStringLiteral("commit failed") : t.error(), t.errorCode());
    return {};
}

// The rows of one call in one transaction; "" when written, else the store's error text.
// While other stations hold the store the whole transaction is tried again, until
// kEventStoreWaitMs have passed since the first try.
QString writeRows(PRODUCTION_LOG_STR& rec, bool writeLog)
{
    // The clock is read after a try, so at least one is made and the last may end past the limit.
    // An error other than a busy store returns at once. bounded(20) yields 0 to 19, hence pauses
    // of 5 to 24 ms.
    QElapsedTimer since;
    since.start();
    for (;;) {
        const Attempt a = writeRowsOnce(rec, writeLog);
        if (a.error.isEmpty() || !a.busy || since.elapsed() >= kEventStoreWaitMs)
            return a.error;
        // a short pause of its own, so that waiting stations do not retry in step
        QThread::msleep(5 + QRandomGenerator::global()->bounded(20));
    }
}

} // namespace

void setEventLogWatch(EventLogWatch w) { watch() = std::move(w); }
QString runLogText() { return productionStation().gProdLogText; }
QString errorText() { return productionStation().gProdErrText; }
// Refers straight to the global, so assigning through it changes the logged-in operator.
QString& operatorName() { return gUser.Name; }

// An empty or blank setting gives an empty path, which the status function treats as a missing
// store. A setting of D:\prod becomes D:/prod/Production_Events.mdb.
QString eventStorePath()
{
    QString folder = gProductionShare_Path.trimmed();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("Production_Events.mdb"));
}

QString eventProgramVersion() { return QString::fromLatin1(kProgramVersion); }

QString logoutEventText()
{
    const QString waiting = kiv::factorydb::logdb::keptMirrorRunsText();
    return waiting.isEmpty() ? QStringLiteral("Keine weiteren Infos") : waiting;
}

// Without a watcher the line is dropped here; nothing is kept for later.
void appendPaneLine(const QString& text, int32_t colour)
{
    if (watch().paneLine)
        watch().paneLine(text, colour);
}

// The watcher stays installed and is only told of the reset, before the globals are cleared. Fresh
// flags let both warnings appear again.
void resetProductionLog()
{
    store() = Store();
    if (watch().reset)
        watch().reset();
    gSilentMode = 0;
    gUser = USER_STR{};
    resetProductionStation();
}

KIV_REGISTER_RESET(Stores, resetProductionLog)

} // namespace kiv::production

namespace {
// The part both fill functions share. Identity and time are read anew on each call, so a reused
// record does not keep those of an earlier event.
void fillStation(PRODUCTION_LOG_STR& rec, int16_t progState)
{
    const auto st = kiv::factorydb::store::station();
    rec.pc_network_name = st.computerName;
    rec.pc_user_name = st.userName;
    rec.domain = st.userDomain;
    rec.prog_version = kiv::production::eventProgramVersion();
    rec.prog_state = progState;
    rec.time = kiv::factorydb::store::now();
}
} // namespace

void Production_Log_Fill(PRODUCTION_LOG_STR& rec, int16_t categoryFlag, int16_t progState, int16_t logType,
                         const QString& userText)
{
    fillStation(rec, progState);
    // Clears what an earlier order may have left in a reused record.
    rec.order_number.clear();
    rec.module_number.clear();
    rec.module_name.clear();
    const QString& op = kiv::production::operatorName();
    // The logged-in operator wins over userText; the fixed text stands in only when both are
    // empty, so the field is never empty.
    rec.order_user = !op.isEmpty() ? op : !userText.isEmpty() ? userText : QStringLiteral("User n/a");
    rec.order_prog_box = 0;
    // Any non-zero flag, -1 included, is stored as 1.
    rec.log_category = categoryFlag != 0 ? 1 : 0;
    rec.log_type = logType;
}

void Production_Log_Fill_Order(PRODUCTION_LOG_STR& rec, int16_t categoryFlag, int16_t progState, int16_t logType,
                               int16_t faFlag)
{
    fillStation(rec, progState);
    int32_t done = 0;
    int32_t ordered = 0;
    if (faFlag != 0) {
        rec.order_number = gFA.Fertigungsauftrag.isEmpty() ? QStringLiteral("FAxxxxxx") : gFA.Fertigungsauftrag;
        rec.module_number = gFA.Teilenummer;
        rec.module_name = gFA.Bezeichnung;
        ordered = gFA.Stueck;
        done = gFA.Stueck_Geloggt;
        rec.module_sw_version.clear();
    } else {
        rec.order_number = gVA.Auftrag.ANR.isEmpty() ? QStringLiteral("VAxxxxxx") : gVA.Auftrag.ANR;
        rec.module_number = gVA.VA_Artikelnummer;
        rec.module_name = gVA.Artikelbezeichnung;
        ordered = gVA.Auftrag.MENG;
        done = gVA.Programmed_Count;
        // The program code's name stands in when no version is set, so the column is filled if
        // either is known.
        rec.module_sw_version = gVA.Programm_SW_Version.isEmpty() ? gVA.Programmcode_Name : gVA.Programm_SW_Version;
    }
    rec.order_count_max = ordered;
    rec.order_count_done = done;
    // With 3 done of 10 and the flag at 1 this gives "3 / 10 [ProgBox=ON]". Only the value 1
    // counts as on, here and for order_prog_box.
    rec.status_text = QString::number(done) + QStringLiteral(" / ") + QString::number(ordered) +
                      (gProductionProgBoxActive == 1 ? QStringLiteral(" [ProgBox=ON]") : QStringLiteral(" [ProgBox=OFF]"));
    // Taken as it is, without the fallbacks of Production_Log_Fill, so it is empty when nobody is
    // logged in.
    rec.order_user = gUser.Name;
    rec.order_prog_box = gProductionProgBoxActive == 1 ? 1 : 0;
    rec.log_category = categoryFlag != 0 ? 1 : 0;
    rec.log_type = logType;
}

// Status starts at 3 and drops to 0 on the paths that count as success. Path, existence and file
// type are tested before a write is tried, so writeRows only gets a path that was a regular file a
// moment ago.
QVariant Production_Log_DB_Status(PRODUCTION_LOG_STR& rec, int16_t& writeLogRow, int16_t& silent)
{
    auto& s = kiv::production::store();
    int16_t status = 3;
    const QString path = kiv::production::eventStorePath();
    const QFileInfo place(path);
    // One flag covers both a path that is no file and a failed write, so after either the other
    // stays quiet. The reason is masked because it can be the store's own error text.
    const auto warnFailure = [&](const QString& why) {
        // said once a run, also where no box shows it (a command-line flash)
        if (s.failureWarned)
            return;
        s.failureWarned = true;
        qWarning().noquote() << LNG_Get_Text(4560).arg(path, kiv::factorydb::store::maskSecrets(why));
    };
    if (path.isEmpty() || !place.exists()) {
        status = 0;
        if (!s.missingWarned) {
            s.missingWarned = true;
            // a station without any production setting is no production station: the
            // program's log notes it, standard error stays for a store that should be there
            if (path.isEmpty() && gProductionActive == 0 && gStartMode != 2)
                qCInfo(lcProductionEvents).noquote() << LNG_Get_Text(4561);
            else
                qWarning().noquote() << (path.isEmpty() ? LNG_Get_Text(4561) : LNG_Get_Text(4562).arg(path));
        }
    } else if (!place.isFile()) {
        // not opened at all; counts as a missing store
        status = 0;
        warnFailure(LNG_Get_Text(4563));
    } else {
        const QString error = kiv::production::writeRows(rec, writeLogRow != 0);
        if (!error.isEmpty())
            warnFailure(error);
        if (error.isEmpty()) {
            // Unlike the warning, the box is not limited to once a run: each failed call that is
            // not silent shows it while the error handlers are on.
            status = 0;
        } else if (gErrorHandlersOn && silent == 0) {
            kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + kiv::factorydb::store::maskSecrets(error) +
                                    QStringLiteral("\""),
                                kiv::prompt::Critical, QStringLiteral("Production_Log_DB_Status"));
        }
    }
    // The title is cut here as well, because with a missing store writeRowsOnce never ran to
    // shorten it. The watcher gets a copy, so the caller's record is not changed.
    if (const auto& seen = kiv::production::watch().status) {
        kiv::production::LoggedStatus row{rec, writeLogRow != 0, silent != 0, status};
        if (row.logRow && row.rec.log_title.size() > 255)
            row.rec.log_title = row.rec.log_title.left(252) + QStringLiteral("...");
        seen(row);
    }
    return int(status);
}
