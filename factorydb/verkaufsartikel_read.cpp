/*
 * Reads the sales articles from the factory store, either as a sorted list of five columns or as
 * one full record found by its key. The mode picks the path: order look-ups leave before the store
 * is opened, the others share one connection that closes when the function returns. Failed queries
 * and oversized lists are thrown as FieldError and end in one catch, which reports them and lets
 * the result stay 3. The list is also counted in the global gVA_Count, which has to match
 * rec.Liste.
 */
#include "factorydb/verkaufsartikel_read.h"

#include "factorydb/factorydb_globals.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/store_reports.h"

using namespace kiv::factorydb::store;

namespace {

const QString kTitle = QStringLiteral("DB_ADO_Produktion_Read_Verkaufsartikel");

// Folds a stored flag to 0 or 1, so a yes kept as -1 reads as 1.
int16_t nonZero(int16_t v) { return v != 0 ? 1 : 0; }

// Writes straight into rec and leaves rec.Liste alone. The row must exist, which is why mode 1
// deals with an empty result before it calls this.
void readRow(const RowReader& f, VERKAUFSARTIKEL_STR& rec)
{
    rec.VA_Artikelnummer = f.text(QStringLiteral("VA_Artikelnummer"));
    rec.Artikelbezeichnung = f.text(QStringLiteral("Artikelbezeichnung"));
    rec.Zeichnungsnummer = f.text(QStringLiteral("Zeichnungsnummer"));
    rec.Endkundenartikelnummer = f.text(QStringLiteral("Endkundenartikelnummer"));
    rec.Teilenummer = f.text(QStringLiteral("Teilenummer"));
    rec.HW_Version = f.text(QStringLiteral("HW_Version"));
    rec.BL_Version = f.text(QStringLiteral("BL_Version"));
    rec.Programm_Disable = nonZero(f.int16(QStringLiteral("Programm_Disable")));
    rec.Programmcode_Name = f.text(QStringLiteral("Programmcode_Name"));
    rec.Programmcode_Pfad = f.text(QStringLiteral("Programmcode_Pfad"));
    rec.Programmcode_DateTime = f.text(QStringLiteral("Programmcode_DateTime"));
    rec.Programmcode_Backup = f.text(QStringLiteral("Programmcode_Backup"));
    rec.Programm_Baudrate = f.int16(QStringLiteral("Programm_Baudrate"));
    rec.Programm_User_Baudrate = f.text(QStringLiteral("Programm_User_Baudrate"));
    rec.Programm_Baudrate_BL = nonZero(f.int16(QStringLiteral("Programm_Baudrate_BL")));
    rec.Programm_SW_Version = f.text(QStringLiteral("Programm_SW_Version"));
    rec.Modulname = f.text(QStringLiteral("Modulname"));
    rec.Modulname_Readonly = nonZero(f.int16(QStringLiteral("Modulname_Readonly")));
    rec.Port_nr = f.int16(QStringLiteral("Port_nr"));
    rec.Bit_nr = f.int16(QStringLiteral("Bit_nr"));
    rec.Bootloader_ID = f.numberText(QStringLiteral("Bootloader_ID"));
    rec.Bootloader_ID_ext = f.int32(QStringLiteral("Bootloader_ID_ext"));
    rec.Bootloader_ID_NIBBLE = f.int32(QStringLiteral("Bootloader_ID_NIBBLE"));
    rec.Change_Date = f.text(QStringLiteral("Change_Date"));
    rec.Change_Info = f.text(QStringLiteral("Change_Info"));
    rec.Bildname = f.text(QStringLiteral("Bildname"));
    rec.Bootloader_CAN_Bus = f.int16(QStringLiteral("Bootloader_CAN_Bus"));
    rec.User_EEPROM_Erase = f.text(QStringLiteral("User_EEPROM_Erase"));
    rec.KIV_Codes = f.int16(QStringLiteral("KIV_Codes"));
    rec.CANopen_Active = f.int16(QStringLiteral("CANopen_Active"));
    rec.RM_HWBLChange = f.absFlag(QStringLiteral("RM_HWBLChange"));
    rec.RM_HWBLPin = f.numberText(QStringLiteral("RM_HWBLPin"));
    rec.RM_HWBLGND = f.absFlag(QStringLiteral("RM_HWBLGND"));
    rec.Klischee_Active = f.absFlag(QStringLiteral("Klischee_Active"));
    rec.Klischee_Txt = f.text(QStringLiteral("Klischee_Txt"));
    // The list gets one element more than the count, and a negative count is taken as 0: KIV_Codes
    // 3 gives four blank entries, -1 gives one. Element 0 therefore exists for every article. The
    // entries of the article read before are replaced, and KIV_Code_Count starts again at 0.
    rec.KIV_Code_List.assign(size_t(rec.KIV_Codes < 0 ? 0 : rec.KIV_Codes) + 1, KIV_CODE_STR{});
    rec.KIV_Code_Count = 0;
}

} // namespace

int16_t DB_ADO_Produktion_Read_Verkaufsartikel(int16_t mode, VERKAUFSARTIKEL_STR& rec, const QString& key,
                                               QString& errText)
{
    // Handed over first, so this mode does not depend on the factory store being opened here.
    if (mode == 2)
        return kiv::factorydb::readArticleOrder(rec, errText);
    // Stands until a branch has finished its work, so an error caught below returns 3.
    int16_t result = 3;
    const auto open = openFactoryStore(kTitle);
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    try {
        const QString table = c.ident(QStringLiteral("Verkaufsartikel"));
        const QString keyCol = c.ident(QStringLiteral("VA_Artikelnummer"));
        if (mode == 0) {
            const QueryResult q = c.query(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6")
                                              .arg(keyCol, c.ident(QStringLiteral("Artikelbezeichnung")),
                                                   c.ident(QStringLiteral("Teilenummer")),
                                                   c.ident(QStringLiteral("Programmcode_Name")),
                                                   c.ident(QStringLiteral("CANopen_Active")), table));
            if (!q.ok)
                throw FieldError{q.error};
            // Built aside, so that an error on the way leaves rec.Liste and gVA_Count as they
            // were.
            std::vector<VA_LIST_STR> list;
            list.reserve(q.rows.size());
            for (size_t i = 0; i < q.rows.size(); ++i) {
                const RowReader f(q.rows, i);
                list.push_back({f.text(QStringLiteral("VA_Artikelnummer")), f.text(QStringLiteral("Artikelbezeichnung")),
                                f.text(QStringLiteral("Teilenummer")), f.text(QStringLiteral("Programmcode_Name")),
                                f.int16(QStringLiteral("CANopen_Active"))});
            }
            // The query asks for no order; the rows are put in order here by the article number.
            sortByKeyText(list, [](const VA_LIST_STR& r) { return r.VA_Artikelnummer; });
            // The count is kept as int16_t: 32767 rows still fit, 32768 would turn negative in the
            // cast and are refused before anything is stored.
            if (list.size() > size_t(INT16_MAX))
                throw FieldError{QStringLiteral("Overflow (list of %1 rows)").arg(list.size())};
            // an empty table leaves the list read before
            if (!list.empty()) {
                rec.Liste = std::move(list);
                // Counted from rec.Liste, since list has been moved from by now.
                gVA_Count = int16_t(rec.Liste.size());
            }
            // Set outside the test above, so an empty table also counts as done.
            result = 0;
        } else if (mode == 1) {
            // The key is bound as a value, so quotes in it cannot change the statement. Table and
            // column names cannot be bound and go through ident instead.
            const QueryResult q = c.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, keyCol), {key});
            if (!q.ok)
                throw FieldError{q.error};
            if (q.rows.empty()) {
                // On a miss only the article number is emptied; the other fields keep what they
                // held, so the caller has to go by the 7.
                rec.VA_Artikelnummer = QString(QLatin1String(""));
                return 7;
            }
            readRow(RowReader(q.rows, 0), rec);
            result = 0;
        } else {
            result = 0;
        }
    } catch (const FieldError& e) {
        reportCaught(kTitle, e.description, &errText);
    }
    return result;
}
