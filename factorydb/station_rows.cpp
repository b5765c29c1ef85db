/*
 * Writes the station's rows to the factory store: error entries, which are only ever added, and
 * one updater row per computer, which is inserted the first time and updated afterwards. Both
 * functions open the store anew for each call and return 3 when nothing was written. The updater
 * save collects its failures in one place and sorts them at the end: a locked store goes to the
 * event store or a box, other errors to a box that depends on gErrorHandlersOn.
 */
#include "factorydb/station_rows.h"

#include "factorydb/factory_event_port.h"
#include "factorydb/factorydb_services.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/store_reports.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>

using namespace kiv::factorydb::store;

namespace {

const QString kErrorTitle = QStringLiteral("DB_ADO_Save_Logdaten_Fehler");
const QString kStationTitle = QStringLiteral("DB_ADO_Save_Produktion_Auto_Updater");

QString zusatz(const PRODUCTION_LOG_STR& rec) { return rec.pc_user_name + QStringLiteral(" / ") + rec.domain; }

// A file store is named by its file name without the folder; a server store has no file, so its
// display text is used.
QString storeFileName(const QString& setting)
{
    const StoreSpec spec = StoreSpec::fromSetting(setting);
    return spec.isFile() ? QFileInfo(spec.target).fileName() : spec.displayText();
}

// A write refused because the store is held by another writer or is read-only: an event
// row when the event store takes it, else the two-part box.
void reportLockedStore(const QString& description)
{
    // The German wording stands in when the language table returns no text for 602.
    QString saving = LNG_Get_Text(602);
    if (saving.isEmpty())
        saving = QStringLiteral("Fehler beim Speichern in ");
    const QString a = saving + maskSecrets(gWerksdatenbank_Path) + QStringLiteral(": \r\n") + maskSecrets(description);
    const QString b = QStringLiteral("Hat jemand die ") + storeFileName(gWerksdatenbank_Path) +
                      QStringLiteral(" exklusiv geöffnet oder ist sie schreibgeschützt?\r\n");
    FactoryEventPort& port = factoryEventPort();
    // The box is skipped only when the event was recorded and the event store exists. It adds the
    // question about exclusive use, which the event row does not carry.
    const int16_t written = port.recordEvent(50, a);
    if (written != 0 || !port.eventStoreExists())
        kiv::prompt::msgBox(a + QStringLiteral("\r\n") + b, kiv::prompt::Critical, kStationTitle);
}

void reportOtherFailure(const QString& description, const QString& code)
{
    if (!gErrorHandlersOn)
        return;
    bool numeric = false;
    // A decimal code is shown as 32-bit hex: "1555" becomes 613, and "-1" becomes FFFFFFFF because
    // the cast to quint32 wraps negative numbers. A code that is not a number is shown as it is.
    const qlonglong n = code.toLongLong(&numeric);
    const QString number = numeric ? QString::number(quint32(n), 16).toUpper() : code;
    kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + maskSecrets(description) + QStringLiteral("\"\r\nErr.Number=0x") + number,
                        kiv::prompt::Critical, kStationTitle);
}

} // namespace

int16_t DB_ADO_Save_Logdaten_Fehler(int16_t mode, PRODUCTION_LOG_STR& rec, QString& errText)
{
    const auto open = openStore(gWerksdatenbank_Path);
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    // Mode 1 is the only one that writes; with another mode the store is opened but no row is
    // added.
    if (mode != 1)
        return 3;
    QStringList cols;
    for (const char* n : {"PC_Name", "PC_Zusatz", "Prog_Version", "Datum", "Auftragsnummer", "Artikelnummer",
                          "Artikelbeschreibung", "Bearbeiter", "Fortschritt", "Fehlerbeschreibung", "Log"})
        cols << c.ident(QString::fromLatin1(n));
    // The eleven names, marks and values match by position, so a new column needs an entry in all
    // three places.
    const ExecResult r = c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                    .arg(c.ident(QStringLiteral("Produktion_Fehler")), cols.join(QStringLiteral(", "))),
                                {rec.pc_network_name, zusatz(rec), rec.prog_version, c.dateValue(rec.time),
                                 rec.order_number, rec.module_number, rec.module_name, rec.order_user,
                                 rec.status_text, rec.log_title, rec.log_text});
    if (!r.ok) {
        reportCaught(kErrorTitle, r.error, &errText);
        return 3;
    }
    return 0;
}

QVariant DB_ADO_Save_Produktion_Auto_Updater(int16_t mode, PRODUCTION_LOG_STR& rec)
{
    const auto open = openStore(gWerksdatenbank_Path);
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    if (mode != 0 && mode != 4)
        return 3;
    const QString table = c.ident(QStringLiteral("Produktion_Auto_Updater"));
    const QString key = c.ident(QStringLiteral("PC_Name"));
    // Mode 0 fills Datum_Update and Bemerkung, mode 4 Datum_Status and Status. An update names
    // only the pair of its mode, so the other pair of the row keeps its contents.
    const QString dateCol = c.ident(mode == 0 ? QStringLiteral("Datum_Update") : QStringLiteral("Datum_Status"));
    const QString textCol = c.ident(mode == 0 ? QStringLiteral("Bemerkung") : QStringLiteral("Status"));

    // look-up and write in one transaction, so that two first writes make one row
    Transaction t(c);
    // An empty failure means success at the end, so each failing step below has to leave its text
    // here, and locked decides which report it gets.
    QString failure, code;
    bool locked = false;
    if (!t.isActive()) {
        failure = t.error();
        locked = t.locked();
    } else {
        const QueryResult found = c.query(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?")
                                              .arg(key, c.ident(QStringLiteral("Version")), table),
                                          {rec.pc_network_name});
        if (!found.ok) {
            // A failed look-up is reported at once and returns, without the locked-store check
            // that a failed write goes through.
            reportOtherFailure(found.error, found.code);
            return 3;
        }
        ExecResult w;
        if (found.rows.empty()) {
            w = c.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)")
                           .arg(table, key, c.ident(QStringLiteral("PC_Zusatz")), c.ident(QStringLiteral("Version")),
                                dateCol, textCol),
                       {rec.pc_network_name, zusatz(rec), rec.prog_version, c.dateValue(rec.time), rec.log_text});
        } else {
            // Index 1 is Version, the second column of the SELECT. A record without a program
            // version keeps the stored one: with "2.1" stored and an empty prog_version, "2.1" is
            // written back.
            const QString stored = fieldText(found.rows.values[0].value(1));
            const QString version = rec.prog_version.isEmpty() ? stored : rec.prog_version;
            w = c.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ?")
                           .arg(table, c.ident(QStringLiteral("PC_Zusatz")), c.ident(QStringLiteral("Version")),
                                dateCol, textCol, key),
                       {zusatz(rec), version, c.dateValue(rec.time), rec.log_text, rec.pc_network_name});
        }
        if (!w.ok) {
            failure = w.error;
            code = w.code;
            locked = w.locked;
        } else if (!t.commit()) {
            failure = t.error();
            locked = t.locked();
        }
    }
    if (failure.isEmpty())
        return 0;
    if (locked)
        reportLockedStore(failure);
    else
        reportOtherFailure(failure, code);
    // a failed write is reported as failed
    return 3;
}
