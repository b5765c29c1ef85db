/*
 * Logs a module's test run, or moves its logged runs to a new serial number. The database work
 * runs as one callback inside a transaction; it collects the rows for the mirror and decides
 * whether the run belongs in the key's old per-part file instead. Only after that transaction
 * succeeds is the old file or the mirror written and the record's Retest updated. The software
 * values pass through the shared globals gSWDaten_WD and gSWDaten_WD_Count, which are refilled
 * from the record on each attempt that logs a run.
 */
#include "factorydb/factorydb_globals.h"
#include "factorydb/logdb/run_log.h"
#include "factorydb/logdb/run_log_writers.h"
#include "factorydb/logdb/week_code.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/station_info.h"

using namespace kiv::factorydb::store;
using namespace kiv::factorydb::logdb;

namespace {
const QString kTitle = QStringLiteral("DB_ADO_Save_Logdaten");

QString num(qint64 v) { return QString::number(v); }

// The old per-part file: the module's one WerksdatenLog row, found by serial number.
void writeOldFile(ScopedConnection& c, const WERKSDATEN_STR& rec)
{
    const int16_t port = rec.HW_BL_active != 0 ? rec.Port_nr : 0;
    const int16_t bit = rec.HW_BL_active != 0 ? rec.Bit_nr : 0;
    const QString table = c.ident(QStringLiteral("WerksdatenLog"));
    const QString week = productionWeekCode(now().date());
    // The serial number decides between insert and update, so a repeated test overwrites the
    // module's row instead of adding one.
    const Rows found = mustQuery(c, QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?")
                                        .arg(c.ident(QStringLiteral("Seriennummer")), table),
                                 {rec.Seriennummer});
    if (found.empty()) {
        insertRow(c, QStringLiteral("WerksdatenLog"),
                  {"Teilenummer", "Zeichnungsnummer", "Bezeichnung", "Fertigungsauftrag", "Seriennummer", "Stueck",
                   "Geraetetypnummer", "Pruefdatum", "KW_Code", "HW_Version", "Modulname", "Baudrate", "Port_nr",
                   "Bit_nr", "Bootloader_ID", "Bootloader_ID_ext", "Bootloader_ID_NIBBLE"},
                  {rec.Teilenummer, rec.Zeichnungsnummer, rec.Bezeichnung, rec.Fertigungsauftrag, rec.Seriennummer,
                   rec.Stueck, rec.Geraetetypnummer, rec.Pruefdatum, week, rec.HW_Version, rec.Modulname,
                   rec.Baudrate, rec.Port_nr, rec.Bit_nr, rec.Bootloader_ID, rec.Bootloader_ID_ext,
                   rec.Bootloader_ID_NIBBLE});
        return;
    }
    // Teilenummer, Fertigungsauftrag, Stueck and Geraetetypnummer are not updated and keep their
    // stored values. The names here and the bound values below must stay in the same order, with
    // the serial number last for the WHERE.
    QStringList sets;
    for (const char* n : {"Zeichnungsnummer", "Bezeichnung", "Pruefdatum", "KW_Code", "HW_Version", "Modulname",
                          "Baudrate", "Port_nr", "Bit_nr", "Bootloader_ID", "Bootloader_ID_ext", "Bootloader_ID_NIBBLE"})
        sets << c.ident(QString::fromLatin1(n)) + QStringLiteral(" = ?");
    mustExec(c, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                    .arg(table, sets.join(QStringLiteral(", ")), c.ident(QStringLiteral("Seriennummer"))),
             {rec.Zeichnungsnummer, rec.Bezeichnung, rec.Pruefdatum, week, rec.HW_Version, rec.Modulname,
              rec.Baudrate, port, bit, rec.Bootloader_ID, rec.Bootloader_ID_ext, rec.Bootloader_ID_NIBBLE,
              rec.Seriennummer});
}


} // namespace

void Set_SWDaten_Wert_Werksdaten(const QString& name, const QString& value)
{
    setSwValue(gSWDaten_WD, gSWDaten_WD_Count, name, value);
}

void Fill_SWDaten_Werksdaten(const WERKSDATEN_STR& rec)
{
    // Only the count is reset: setSwValue searches below it, so old slots are overwritten and not
    // matched.
    gSWDaten_WD_Count = 0;
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Bezeichnung"), rec.Bezeichnung);
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Zeichnungsnummer"), rec.Zeichnungsnummer);
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Geraetetypnummer"), num(rec.Geraetetypnummer));
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Modulname"), rec.Modulname);
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Baudrate"), baudName(rec.Baudrate));
    // With HW_BL_active at 0, port and bit are logged as 0, so a change in them alone does not
    // make a new software set.
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Port_Nr"), rec.HW_BL_active != 0 ? num(rec.Port_nr) : QStringLiteral("0"));
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Bit_Nr"), rec.HW_BL_active != 0 ? num(rec.Bit_nr) : QStringLiteral("0"));
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Bootloader_ID"), num(rec.Bootloader_ID));
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Bootloader_ID_ext"), num(rec.Bootloader_ID_ext));
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("Bootloader_ID_nibble"), num(rec.Bootloader_ID_NIBBLE));
    Set_SWDaten_Wert_Werksdaten(QStringLiteral("BL_Version"), num(rec.BL_Version));
}

int16_t DB_ADO_Save_Logdaten(int16_t mode, WERKSDATEN_STR& rec, QString key, QString& errText)
{
    RunLogWrite log(kTitle, key, errText);
    // Set before the store is opened, so the caller learns of the old file even when the save
    // fails.
    rec.Logdaten_Alt_Existiert = log.oldFileExists() ? 1 : 0;
    rec.Logdaten_Alt_Benutzt = 0;
    if (!log.open())
        return 3;
    if (mode != 0 && mode != 1)
        return 3;
    // A count below 1 still needs one code, because the run row takes Trace_Code_List[0]. With
    // Trace_Codes 0 and an empty list a test run is refused here.
    const int traceCodes = rec.Trace_Codes < 1 ? 1 : rec.Trace_Codes;
    if (mode == 0 && int(rec.Trace_Code_List.size()) < traceCodes)
        return log.fail(
            QStringLiteral("%1 trace codes expected, %2 scanned").arg(traceCodes).arg(rec.Trace_Code_List.size()));
    ScopedConnection& c = log.connection();
    const QString tnr = c.ident(QStringLiteral("TNR")), idnr = c.ident(QStringLiteral("IDNR"));
    const QString bg = c.ident(QStringLiteral("Baugruppen"));
    MirrorRows mirror;
    bool toOldFile = false;
    int16_t retest = rec.Retest;
    const int16_t ran = log.run([&] {
        // The work may be called up to three times, so whatever an earlier attempt left in the
        // captured variables has to be cleared first.
        mirror = MirrorRows{};
        toOldFile = false;
        if (mode == 1) {
            // the runs take the new serial number; software and trace-code rows stay as logged
            mustExec(c, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 = ?").arg(bg, idnr, tnr),
                     {rec.Seriennummer, key, rec.Seriennummer_Alt});
            mirror.renumber = MirrorRows::Renumber{key, rec.Seriennummer_Alt, rec.Seriennummer};
            return;
        }
        const Rows any = mustQuery(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(bg, tnr), {key});
        // A key without runs in the log store whose old file exists stays with that file; nothing
        // has been written in this transaction yet. Once the key has runs in the store, new ones
        // go there.
        if (fieldInt32(any.values.at(0).at(0), QStringLiteral("COUNT")) == 0 && rec.Logdaten_Alt_Existiert) {
            toOldFile = true;
            return;
        }
        const QDateTime t = now();
        Fill_SWDaten_Werksdaten(rec);
        writeSoftwareSet(c, gSWDaten_WD, gSWDaten_WD_Count, key, rec.Fertigungsauftrag, QStringLiteral("Manuell"), t, mirror);
        const Rows runs = mustQuery(c, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5 = ? ORDER BY %1")
                                           .arg(c.ident(QStringLiteral("Retest")), c.ident(QStringLiteral("ANR")), bg, tnr, idnr),
                                    {key, rec.Seriennummer});
        retest = 0;
        if (!runs.empty()) {
            // Rows are sorted by Retest, so the last holds the highest: runs 0 and 1 give 2, while
            // a first run stays 0.
            retest = int16_t(fieldInt16(runs.values.back()[0], QStringLiteral("Retest")) + 1);
            bool otherOrder = false;
            for (const QVariantList& r : runs.values)
                otherOrder = otherOrder || fieldText(r[1]) != rec.Fertigungsauftrag;
            // earlier runs take the current order here only; the mirror keeps its rows
            if (otherOrder)
                mustExec(c, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4 = ?").arg(bg, c.ident(QStringLiteral("ANR")), tnr, idnr),
                         {rec.Fertigungsauftrag, key, rec.Seriennummer});
        }
        const RunRow run{key, rec.Fertigungsauftrag, QStringLiteral("Manuell"), rec.Seriennummer,
                         rec.Trace_Code_List[0], retest, rec.Stueck, t, rec.HW_Version, rec.TestTime, rec.Operator};
        insertRun(c, run, mirror);
        // The first code is already in the run row: Trace_Codes 3 adds TraceID_1 and TraceID_2,
        // while 1 or less adds none.
        for (int k = 1; k < rec.Trace_Codes; ++k)
            insertMeasurement(c, run, QStringLiteral("TraceID_") + num(k), num(rec.Trace_Code_List[size_t(k)]),
                              QStringLiteral("TraceCode"), mirror);
    });
    if (ran != 0)
        return 3;
    // The old file is a separate store, so it is written after the log transaction has ended;
    // rec.Retest and the mirror stay untouched on this path.
    if (toOldFile) {
        rec.Logdaten_Alt_Benutzt = 1;
        return log.writeOldFile([&](ScopedConnection& old) { writeOldFile(old, rec); });
    }
    // Taken over only after the commit, so a failed run leaves the record's number as it was.
    if (mode == 0)
        rec.Retest = retest;
    return log.finish(mirror);
}
