#include "factorydb/saves/werksdaten_save.h"

#include "factorydb/saves/change_log.h"
#include "factorydb/saves/save_common.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/station_info.h"
#include "factorydb/store/store_reports.h"
#include "factorydb/werksdaten_read.h"
#include "shell/settings/settings.h"

using namespace kiv::factorydb::store;
using namespace kiv::factorydb::saves;

namespace {

const QString kTitle = QStringLiteral("DB_ADO_Save_Werksdaten");

// The 39 columns after Teilenummer, in the order of the statements.
const QStringList& columns()
{
    static const QStringList c = {
        "Zeichnungsnummer", "Bezeichnung", "HW_Version", "Geraetetypnummer", "Pruefdatum", "Modulname", "Baudrate",
        "Port_nr", "Bit_nr", "HW_BL_active", "Bootloader_ID", "Bootloader_ID_ext", "Bootloader_ID_NIBBLE",
        "CAN_HW_Type", "Bootloader_CAN_Bus", "IO_DEF_Bezeichnung", "PEMicro_Image", "Multiplex_Type", "Sleep_Type",
        "Testprogramm_Stoppen", "Flash_Prog_Active", "Flash_Prog_Artikelnr", "Change_Date", "Change_Info",
        "RelMatrix_Adapter", "RelMatrix_CAN_Type", "RelMatrix_P_GND", "RelMatrix_P_12V", "RelMatrix_P_24V",
        "RelMatrix_P_CAN_H", "RelMatrix_P_CAN_L", "RelMatrix_P_CAN_GND", "RelMatrix_P_HW_BL", "RelMatrix_P_HW_BL_GND",
        "Trace_Codes", "Label_Typ", "Label_Anzahl", "Execute_Special_Routine", "Special_Routine_Link"};
    return c;
}

int flag(int16_t v) { return v != 0 ? 1 : 0; }

QVariantList values(const WERKSDATEN_STR& r)
{
    return {textValue(r.Zeichnungsnummer), textValue(r.Bezeichnung), textValue(r.HW_Version), int(r.Geraetetypnummer),
            textValue(r.Pruefdatum), textValue(r.Modulname), int(r.Baudrate), int(r.Port_nr), int(r.Bit_nr),
            flag(r.HW_BL_active), r.Bootloader_ID, r.Bootloader_ID_ext, r.Bootloader_ID_NIBBLE, r.CAN_HW_Type,
            int(r.Bootloader_CAN_Bus), textValue(r.IO_DEF_Bezeichnung), textValue(r.PEMicro_Image),
            textValue(r.Multiplex_Type), textValue(r.Sleep_Type), int(r.Testprogramm_Stoppen),
            flag(r.Flash_Prog_Active), textValue(r.Flash_Prog_Artikelnr), textValue(r.Change_Date),
            textValue(r.Change_Info), textValue(r.RelMatrix_Adapter), textValue(r.RelMatrix_CAN_Type),
            textValue(r.RelMatrix_P_GND), textValue(r.RelMatrix_P_12V), textValue(r.RelMatrix_P_24V),
            textValue(r.RelMatrix_P_CAN_H), textValue(r.RelMatrix_P_CAN_L), textValue(r.RelMatrix_P_CAN_GND),
            textValue(r.RelMatrix_P_HW_BL), flag(r.RelMatrix_P_HW_BL_GND), int(r.Trace_Codes), textValue(r.Label_Typ),
            textValue(r.Label_Anzahl), flag(r.Execute_Special_Routine), textValue(r.Special_Routine_Link)};
}

struct WriteOutcome {
    QString error;       // empty on success
    bool noRow = false;  // the update or delete found no row
};

// The write of the mode in one transaction.
WriteOutcome write(ScopedConnection& c, int16_t mode, const WERKSDATEN_STR& rec)
{
    Transaction t(c);
    if (!t.isActive())
        return {t.error()};
    const QString table = c.ident(QStringLiteral("Werksdaten"));
    const QString key = c.ident(QStringLiteral("Teilenummer"));
    ExecResult r;
    if (mode == 0) {
        QStringList sets;
        for (const QString& col : columns())
            sets << c.ident(col) + QStringLiteral(" = ?");
        r = c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), key),
                   values(rec) << textValue(rec.Teilenummer));
    } else if (mode == 1) {
        QStringList cols{key}, marks{QStringLiteral("?")};
        for (const QString& col : columns()) {
            cols << c.ident(col);
            marks << QStringLiteral("?");
        }
        r = c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   QVariantList{textValue(rec.Teilenummer)} + values(rec));
    } else {
        r = c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {textValue(rec.Teilenummer)});
    }
    if (!r.ok)
        return {r.error};
    // a delete of an absent part number leaves the table as wanted; an update whose row has
    // gone since the old-row read wrote nothing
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
    QString why;
    if (!backupBeforeSave(spec, why)) {
        reportCaught(kTitle, why, &errText);
        return 3;
    }
    {
        const auto open = openCheckedStore(spec, &errText);
        if (!open)
            return 3;
        ScopedConnection& c = *open;
        rec.Change_Date = changeDateText();
        rec.Change_Info = station().stationText();
        const WriteOutcome w = write(c, mode, rec);
        if (!w.error.isEmpty()) {
            if (w.noRow)
                errText = w.error;  // nothing to change is no error box
            else
                reportCaught(kTitle, w.error, &errText);
            return 3;
        }
    }
    QString body, logErr;
    if (Log_Save_Werksdaten(mode, rec, old, body, &logErr) == 0)
        changeText = body;
    else if (!logErr.isEmpty())
        reportCaught(kTitle, logErr, &errText);
    return 0;
}
