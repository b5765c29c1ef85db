/*
 * Logs one programming of a module for a sales article. DB_ADO_Save_Logdaten_Produktion opens the
 * run log through RunLogWrite and, in a transaction that may be repeated, settles on one of three
 * outcomes: rows in the log store, a refusal because the order is full, or a hand-over to the old
 * per-part file, which is written afterwards through its own connection. The software values
 * travel through the shared list gSWDaten_VA, which is refilled from the record before
 * writeSoftwareSet compares it with the stored set. The transaction works on a copy of the record,
 * so a failed attempt leaves no half-set counters with the caller.
 */
#include "factorydb/factorydb_globals.h"
#include "factorydb/logdb/run_log.h"
#include "factorydb/logdb/run_log_writers.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/station_info.h"
#include "shell/settings/settings_stores.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <cstdint>

using namespace kiv::factorydb::store;
using namespace kiv::factorydb::logdb;

namespace {
const QString kTitle = QStringLiteral("DB_ADO_Save_Logdaten_Produktion");

QString num(qint64 v) { return QString::number(v); }

// "Order <anr> is complete (<n> / <m>): another station programmed its last module. ..."
QString orderCompleteText(const QString& anr, int64_t done, int32_t ordered)
{
    return LNG_Get_Text(4300).arg(anr).arg(done).arg(ordered);
}

// The module's WerksdatenLog row(s) in the old per-part file keep its last programming.
void writeOldFile(ScopedConnection& c, VERKAUFSARTIKEL_STR& rec, int32_t bootloaderId)
{
    const QString table = c.ident(QStringLiteral("WerksdatenLog"));
    const QString serial = c.ident(QStringLiteral("Seriennummer"));
    // For this one part number a serial number may have several rows, told apart by Retest.
    // Sorting them downwards makes values[0] below the row of the latest retest.
    const bool retestFile = !gOldLogRetestPartNumber.isEmpty() && rec.Teilenummer == gOldLogRetestPartNumber;
    const Rows found = mustQuery(c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                                        .arg(c.ident(QStringLiteral("VA_Bearbeitet")), table, serial,
                                             retestFile ? QStringLiteral(" ORDER BY %1 DESC").arg(c.ident(QStringLiteral("Retest")))
                                                        : QString()),
                                 {rec.Modul_Seriennummer});
    const QDate today = now().date();
    // A serial number without a row gets its base row first; the UPDATE further down then fills
    // the VA_ columns in both cases.
    if (found.empty()) {
        insertRow(c, QStringLiteral("WerksdatenLog"),
                  {"Teilenummer", "Zeichnungsnummer", "Bezeichnung", "Fertigungsauftrag", "Seriennummer",
                   "Geraetetypnummer", "Stueck", "Pruefdatum", "Modulname", "Baudrate", "Port_nr", "Bit_nr",
                   "Bootloader_ID", "Bootloader_ID_ext", "Bootloader_ID_NIBBLE"},
                  {rec.Teilenummer, rec.Zeichnungsnummer, rec.Artikelbezeichnung,
                   QStringLiteral("TM") + today.toString(QStringLiteral("yyMMdd")), rec.Modul_Seriennummer,
                   rec.Modul_Geraetetyp, 1, today.toString(QStringLiteral("dd.MM.yy")), rec.Modulname,
                   rec.Programm_Baudrate, rec.Port_nr, rec.Bit_nr, bootloaderId, rec.Bootloader_ID_ext,
                   rec.Bootloader_ID_NIBBLE});
        // From here to the UPDATE, Prog_Count_Before holds the count including this programming,
        // because that is what VA_Bearbeitet stores.
        rec.Prog_Count_Before = 1;
        rec.Tester_Logged = 0;
    } else {
        rec.Prog_Count_Before = fieldInt32(found.values[0][0], QStringLiteral("VA_Bearbeitet")) + 1;
        rec.Tester_Logged = 1;
    }
    // The names must stay in the order of the values bound in the UPDATE: 20 columns, then the
    // serial number for the WHERE. A column added here needs its value at the same place there.
    QStringList sets;
    for (const char* n : {"VA_Auftragsnummer", "VA_Kommission", "VA_Stueckzahl", "VA_Lieferdatum", "VA_Artikelnummer",
                          "VA_Endkundenartikel", "VA_Programmcode_Name", "VA_Programmcode_Pfad", "VA_Programm_Baudrate",
                          "VA_Programm_SW_Version", "VA_Programmcode_DateTime", "VA_Zeichnungsnummer", "VA_Modulname",
                          "VA_Port_nr", "VA_Bit_nr", "VA_bootloader_id", "VA_bootloader_id_ext",
                          "VA_bootloader_id_nibble", "VA_Bearbeiter", "VA_Bearbeitet"})
        sets << c.ident(QString::fromLatin1(n)) + QStringLiteral(" = ?");
    const AUFTRAG_STR& a = rec.Auftrag;
    // The condition is the serial number alone, so where a module has several retest rows they all
    // receive the same values.
    mustExec(c, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), serial),
             {a.ANR, a.KOMM, num(a.MENG), a.Abfrage_Zeit, rec.VA_Artikelnummer, rec.Endkundenartikelnummer,
              rec.Programmcode_Name, rec.Programmcode_Pfad, num(rec.Programm_Baudrate), rec.Programm_SW_Version,
              rec.Programmcode_DateTime, rec.Zeichnungsnummer, rec.Modulname, num(rec.Port_nr), num(rec.Bit_nr),
              rec.Bootloader_ID, num(rec.Bootloader_ID_ext), num(rec.Bootloader_ID_NIBBLE), rec.Editor,
              rec.Prog_Count_Before, rec.Modul_Seriennummer});
    // Back to the number of programmings before this one. A stored 4 is written as 5 and reported
    // as 4; a new row is written as 1 and reported as 0.
    rec.Prog_Count_Before -= 1;
}

} // namespace

void Set_SWDaten_Wert_Verkaufsartikel(const QString& name, const QString& value)
{
    setSwValue(gSWDaten_VA, gSWDaten_VA_Count, name, value);
}

// Rebuilds the software set of the sales article from the record. Each value is stored as text,
// and a later difference in one of them makes writeSoftwareSet store a new set; an inactive
// Klischee is entered as "n/a", so switching it on or off counts as a change too.
void Fill_SWDaten_Verkaufsartikel(const VERKAUFSARTIKEL_STR& rec)
{
    // The list is global and still holds the previous module's values. With the count at zero it
    // is filled from the start again.
    gSWDaten_VA_Count = 0;
    const auto set = Set_SWDaten_Wert_Verkaufsartikel;
    set(QStringLiteral("Kommission"), rec.Auftrag.KOMM);
    set(QStringLiteral("FA_Artikelnummer"), rec.Teilenummer);
    set(QStringLiteral("Endkundenartikel"), rec.Endkundenartikelnummer);
    set(QStringLiteral("Programmcode_Name"), rec.Programmcode_Name);
    set(QStringLiteral("Programmcode_Pfad"), rec.Programmcode_Pfad);
    set(QStringLiteral("Programm_Baudrate"), baudName(rec.Programm_Baudrate));
    set(QStringLiteral("Programm_SW_Version"), rec.Programm_SW_Version);
    set(QStringLiteral("Programmcode_DateTime"), rec.Programmcode_DateTime);
    set(QStringLiteral("Zeichnungsnummer"), rec.Zeichnungsnummer);
    set(QStringLiteral("Modulname"), rec.Modulname);
    set(QStringLiteral("Port_nr"), num(rec.Port_nr));
    set(QStringLiteral("Bit_nr"), num(rec.Bit_nr));
    set(QStringLiteral("Bootloader_ID"), rec.Bootloader_ID);
    set(QStringLiteral("Bootloader_ID_ext"), num(rec.Bootloader_ID_ext));
    set(QStringLiteral("Bootloader_ID_nibble"), num(rec.Bootloader_ID_NIBBLE));
    set(QStringLiteral("Bootloader_CAN_Bus"), num(rec.Bootloader_CAN_Bus));
    set(QStringLiteral("Klischee"), rec.Klischee_Active == 1 ? rec.Klischee_Txt : QStringLiteral("n/a"));
}

// Returns 0 when the programming is logged, kLogOrderComplete when the order has no room for
// another module, and 3 otherwise. A mirror copy that could not be written does not change the
// result, since finish() keeps it for later.
int16_t DB_ADO_Save_Logdaten_Produktion(int16_t mode, VERKAUFSARTIKEL_STR& rec, QString key, QString& errText)
{
    RunLogWrite log(kTitle, key, errText);
    // Set on the caller's record before the store is opened, so it is valid even when opening
    // fails.
    rec.Old_Log_Exists = log.oldFileExists() ? 1 : 0;
    rec.Old_Log_DB = 0;
    if (!log.open())
        return 3;
    if (mode != 0)
        return 3;
    const int stickers = rec.KIV_Codes < 0 ? 0 : rec.KIV_Codes;
    // The codes are read from index 1 to stickers, so the list needs one entry more than there are
    // stickers: 3 stickers need 4 entries. Checking it here keeps the loop in the transaction
    // within the list.
    if (int(rec.KIV_Code_List.size()) < stickers + 1)
        return log.fail(LNG_Get_Text(4355).arg(stickers).arg(int(rec.KIV_Code_List.size()) - 1));
    ScopedConnection& c = log.connection();
    const QString tnr = c.ident(QStringLiteral("TNR")), idnr = c.ident(QStringLiteral("IDNR"));
    const QString anr = c.ident(QStringLiteral("ANR")), bg = c.ident(QStringLiteral("Baugruppen"));
    const QString art = QStringLiteral("Programmieren");
    const AUFTRAG_STR& order = rec.Auftrag;
    MirrorRows mirror;
    bool toOldFile = false;
    int64_t orderDone = -1;
    VERKAUFSARTIKEL_STR work = rec;
    const int16_t ran = log.run([&] {
        // runInTransaction can call this block again after a serialisation conflict. Everything it
        // changes is therefore reset first; otherwise a second attempt would add its rows to the
        // mirror twice or keep an outdated decision.
        mirror = MirrorRows{};
        work = rec;
        toOldFile = false;
        orderDone = -1;
        Fill_SWDaten_Verkaufsartikel(work);
        const Rows tested = mustQuery(c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?").arg(anr, bg, tnr, idnr),
                                      {work.Teilenummer, work.Modul_Seriennummer});
        bool testerRow = false;
        // A row counts as the tester's when its order number does not begin with "VA". A module
        // with the rows "VA100" and "TM240105" has been tested; one with "VA100" alone has not.
        for (const QVariantList& r : tested.values)
            testerRow = testerRow || !fieldText(r[0]).startsWith(QLatin1String("VA"));
        if (testerRow) {
            work.Tester_Logged = 1;
        } else if (work.Old_Log_Exists == 1) {
            // Without a tester row, an existing old file takes the programming. Returning here
            // ends the transaction with nothing written to the log store. If there is no old file
            // either, the run is logged in the store and Tester_Logged keeps the value it came
            // with.
            work.Old_Log_DB = 1;
            work.Tester_Logged = 0;
            toOldFile = true;
            return;
        }
        const QDateTime t = now();
        const Rows runs = mustQuery(c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ? AND %6 = ? ORDER BY %1")
                                           .arg(c.ident(QStringLiteral("Retest")), bg, tnr, anr, idnr, c.ident(QStringLiteral("TestArt"))),
                                    {key, order.ANR, work.Modul_Seriennummer, art});
        // The rows are sorted by Retest, so the last one has the highest number. Runs 0 and 1 give
        // 2; a module not yet programmed for this order gives 0.
        work.Prog_Count_Before = runs.empty() ? 0 : fieldInt32(runs.values.back()[0], QStringLiteral("Retest")) + 1;
        // a new module of the order: counted again in this transaction, since another
        // station may have completed the order since this one checked it
        if (order.MENG > 0 && work.Prog_Count_Before == 0) {
            // Counts distinct serial numbers, so repeated programmings of one module use up one
            // piece. With 10 ordered, 9 found lets this module in as the tenth and 10 found
            // refuses it. A repeat of a module already in the order skips this check, as does an
            // order without a quantity.
            const Rows done = mustQuery(
                c, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ?) d")
                       .arg(idnr, bg, tnr, anr, c.ident(QStringLiteral("TestArt"))),
                {key, order.ANR, art});
            const int64_t n = done.empty() ? 0 : fieldInteger(done.values[0][0], 0, INT32_MAX, QStringLiteral("COUNT"));
            if (n >= order.MENG) {
                orderDone = n;
                return;
            }
        }
        // only a run that is logged writes its software set
        writeSoftwareSet(c, gSWDaten_VA, gSWDaten_VA_Count, key, order.ANR, art, t, mirror);
        // The same time t goes into the software set and the run, so their dates agree.
        const RunRow run{key, order.ANR, art, work.Modul_Seriennummer, -98, work.Prog_Count_Before,
                         order.MENG, t, work.Modul_HW_Version, work.Run_Seconds, work.Editor};
        insertRun(c, run, mirror);
        for (int k = 1; k <= stickers; ++k)
            insertMeasurement(c, run, QStringLiteral("KIV_TNR_ID_") + num(k), work.KIV_Code_List[size_t(k)].Scan,
                              QStringLiteral("TNR-ID"), mirror);
    });
    if (ran != 0)
        return 3;
    if (orderDone >= 0) {
        // On a refusal the record receives this count but none of the other results of the
        // transaction.
        rec.Programmed_Count = int32_t(orderDone);
        errText = orderCompleteText(order.ANR, orderDone, order.MENG);
        return kLogOrderComplete;
    }
    if (toOldFile) {
        bool ok = false;
        // The bootloader id is read as hexadecimal, so "1A" becomes 26. Text that is no such
        // number is refused before the old file is touched. The number goes into a new base row,
        // while VA_bootloader_id takes the text itself.
        const int32_t id = int32_t(work.Bootloader_ID.trimmed().toUInt(&ok, 16));
        if (!ok)
            return log.fail(LNG_Get_Text(4356).arg(work.Bootloader_ID));
        VERKAUFSARTIKEL_STR oldWork = work;
        const int16_t written = log.writeOldFile([&](ScopedConnection& old) {
            // Each attempt starts from the unchanged copy, because writeOldFile alters the counter
            // and the tester flag in the record it is given.
            oldWork = work;
            writeOldFile(old, oldWork, id);
        });
        if (written != 0)
            return 3;
        // A programming in the old file ends here without finish(), so it produces no mirror copy.
        rec = oldWork;
        return 0;
    }
    // The record is handed back before finish(): the run is already committed at this point,
    // whatever becomes of its mirror copy.
    rec = work;
    return log.finish(mirror);
}
