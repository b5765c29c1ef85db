/*
 * Saves one sales article in a fixed sequence: read the old row, back up the store, stamp and
 * write the record, then append the change-log entry. The old record is needed only for the log,
 * which compares it with the new one, and is read for the two updating modes. The write runs as a
 * callback inside stampAndWrite and does its work in one transaction. Once the row is committed, a
 * log failure changes the returned status but not the stored data.
 */
#include "factorydb/saves/verkaufsartikel_save.h"

#include "factorydb/saves/change_log.h"
#include "factorydb/saves/save_common.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/store_reports.h"
#include "factorydb/verkaufsartikel_read.h"
#include "shell/settings/settings_production.h"

using namespace kiv::factorydb::store;
using namespace kiv::factorydb::saves;

namespace {

const QString kTitle = QStringLiteral("DB_ADO_Produktion_Save_Verkaufsartikel");

// The 34 columns after VA_Artikelnummer, in the order of the record.
const QStringList& columns()
{
    static const QStringList c = {
        "Artikelbezeichnung", "Endkundenartikelnummer", "Teilenummer", "HW_Version", "BL_Version",
        "Programm_Disable", "Programmcode_Name", "Programmcode_Pfad", "Programmcode_DateTime",
        "Programmcode_Backup", "Programm_Baudrate", "Programm_User_Baudrate", "Programm_Baudrate_BL",
        "Programm_SW_Version", "Zeichnungsnummer", "Modulname", "Modulname_Readonly", "Port_nr", "Bit_nr",
        "Bootloader_ID", "Bootloader_ID_ext", "Bootloader_ID_NIBBLE", "Bootloader_CAN_Bus", "Change_Date",
        "Change_Info", "Bildname", "User_EEPROM_Erase", "KIV_Codes", "CANopen_Active", "RM_HWBLChange",
        "RM_HWBLPin", "RM_HWBLGND", "Klischee_Active", "Klischee_Txt"};
    return c;
}

// RM_HWBLPin holds the text of a number; an empty text stores 0.
QVariant pinValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // The text is trimmed first, so " 7 " is stored as 7, while "A7" throws and ends the save with
    // this message instead of storing a wrong pin.
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw FieldError{QStringLiteral("RM_HWBLPin ist keine Zahl: ") + text};
    return v;
}

// One value for each entry of columns(), in the same order. The statement binds by position, so a
// column added there needs its value at the same place here.
QVariantList values(const VERKAUFSARTIKEL_STR& r)
{
    return {textValue(r.Artikelbezeichnung), textValue(r.Endkundenartikelnummer), textValue(r.Teilenummer),
            textValue(r.HW_Version), textValue(r.BL_Version), int(r.Programm_Disable), textValue(r.Programmcode_Name),
            textValue(r.Programmcode_Pfad), textValue(r.Programmcode_DateTime), textValue(r.Programmcode_Backup),
            int(r.Programm_Baudrate), textValue(r.Programm_User_Baudrate), int(r.Programm_Baudrate_BL),
            textValue(r.Programm_SW_Version), textValue(r.Zeichnungsnummer), textValue(r.Modulname),
            int(r.Modulname_Readonly), int(r.Port_nr), int(r.Bit_nr), textValue(r.Bootloader_ID),
            r.Bootloader_ID_ext, r.Bootloader_ID_NIBBLE, int(r.Bootloader_CAN_Bus), textValue(r.Change_Date),
            textValue(r.Change_Info), textValue(r.Bildname), textValue(r.User_EEPROM_Erase), int(r.KIV_Codes),
            int(r.CANopen_Active), int(r.RM_HWBLChange), pinValue(r.RM_HWBLPin), int(r.RM_HWBLGND),
            int(r.Klischee_Active), textValue(r.Klischee_Txt)};
}

WriteOutcome write(ScopedConnection& c, int16_t mode, const VERKAUFSARTIKEL_STR& rec)
{
    QVariantList binds;
    try {
        // Converted before the transaction starts, so a bad pin text ends the save without a
        // statement being run. Modes 2 and 5 need no full list and are not stopped by such a text.
        if (mode == 0 || mode == 1)
            binds = values(rec);
    } catch (const FieldError& e) {
        return {e.description};
    }
    Transaction t(c);
    if (!t.isActive())
        return {t.error()};
    const QVariant keyValue = textValue(rec.VA_Artikelnummer);
    const QString table = QStringLiteral("Verkaufsartikel"), key = QStringLiteral("VA_Artikelnummer");
    const QStringList stamp = {QStringLiteral("Klischee_Active"), QStringLiteral("Klischee_Txt")};
    // writeKeyedRow deletes for a mode other than 0 and 1, so mode 5 has to be passed as 0, with
    // just its two columns.
    const ExecResult r = mode == 5 ? writeKeyedRow(c, 0, table, key, keyValue, stamp,
                                                   {int(rec.Klischee_Active), textValue(rec.Klischee_Txt)})
                                   : writeKeyedRow(c, mode, table, key, keyValue, columns(), binds);
    // an article that is not stored changes no row; the change log still gets the entry
    if (!r.ok)
        return {r.error};
    if (!t.commit())
        return {t.error()};
    return {};
}

} // namespace

int16_t DB_ADO_Produktion_Save_Verkaufsartikel(int16_t mode, VERKAUFSARTIKEL_STR& rec, QString& errText)
{
    const StoreSpec spec = StoreSpec::fromSetting(gWerksdatenbank_Path);
    if (!storeExists(spec) || !(mode == 0 || mode == 1 || mode == 2 || mode == 5))
        return 3;
    VERKAUFSARTIKEL_STR old;
    // Starts as true so that insert and delete, which read no old row, still get their backup.
    // Mode 5 makes none.
    bool oldRead = true;
    if (mode == 0 || mode == 5) {
        QString readErr;
        oldRead = DB_ADO_Produktion_Read_Verkaufsartikel(1, old, rec.VA_Artikelnummer, readErr) == 0;
    }
    if (mode != 5 && oldRead && !backupBeforeSave(spec, kTitle, errText))
        return 3;
    // The callback holds rec by reference and runs after the stamp is set, so values() picks up
    // the new Change_Date and Change_Info.
    if (!stampAndWrite(spec, kTitle, rec.Change_Date, rec.Change_Info, errText,
                       [&](ScopedConnection& c) { return write(c, mode, rec); }))
        return 3;
    // the change log's status is the save's: 4 without its folder, 3 when the entry could
    // not be appended (the row is written in both cases)
    QString logErr;
    // errText serves as the body here: it takes the log text when the entry is appended and stays
    // unchanged when the share folder is missing.
    const int16_t logged = Log_Save_Verkaufsartikel(mode, rec, old, errText, &logErr);
    if (logged == 3)
        reportCaught(kTitle, logErr, &errText);
    return logged;
}
