#include "factorydb/saves/werksdaten_save.h"

#include "factorydb/saves/change_log.h"
#include "factorydb/saves/save_common.h"
#include "factorydb/store/field_values.h"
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
    if (Log_Save_Werksdaten(mode, rec, old, body, &logErr) == 0)
        changeText = body;
    else if (!logErr.isEmpty())
        reportCaught(kTitle, logErr, &errText);
    return 0;
}
