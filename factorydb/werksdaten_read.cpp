#include "factorydb/werksdaten_read.h"

#include "factorydb/factorydb_globals.h"
#include "factorydb/factorydb_services.h"
#include "factorydb/log_queries.h"
#include "factorydb/store/field_values.h"
#include "factorydb/store/open_store.h"
#include "factorydb/store/station_info.h"
#include "factorydb/store/store_reports.h"
#include "shell/settings/settings.h"

using namespace kiv::factorydb::store;

namespace {

const QString kReadTitle = QStringLiteral("DB_ADO_Read_Werksdaten");
const QString kCheckTitle = QStringLiteral("DB_ADO_Check_Werksdatenbank");

void readRow(const RowReader& f, WERKSDATEN_STR& rec, const QString& partNumber, int16_t skipLogCounts)
{
    rec.Teilenummer = f.text(QStringLiteral("Teilenummer"));
    rec.Zeichnungsnummer = f.text(QStringLiteral("Zeichnungsnummer"));
    rec.Bezeichnung = f.text(QStringLiteral("Bezeichnung"));
    rec.HW_Version = f.text(QStringLiteral("HW_Version"));
    if (skipLogCounts == 0) {
        int32_t value = 0;
        QString logErr;
        DB_ADO_Read_Logdaten(1, rec, partNumber, value, logErr);
    }
    rec.Geraetetypnummer = f.int16(QStringLiteral("Geraetetypnummer"));
    rec.Pruefdatum = kiv::factorydb::store::now().date().toString(QStringLiteral("dd.MM.yy"));
    rec.Modulname = f.text(QStringLiteral("Modulname"));
    rec.Baudrate = f.int16(QStringLiteral("Baudrate"));
    rec.HW_BL_active = f.yesNo(QStringLiteral("HW_BL_active"));
    rec.Port_nr = f.int16(QStringLiteral("Port_nr"));
    rec.Bit_nr = f.int16(QStringLiteral("Bit_nr"));
    rec.Bootloader_ID = f.int32(QStringLiteral("Bootloader_ID"));
    rec.Bootloader_ID_ext = f.int32(QStringLiteral("Bootloader_ID_ext"));
    rec.Bootloader_ID_NIBBLE = f.int32(QStringLiteral("Bootloader_ID_NIBBLE"));
    rec.CAN_HW_Type = f.int32(QStringLiteral("CAN_HW_Type"));
    if (rec.CAN_HW_Type < 0 || rec.CAN_HW_Type > 2)
        rec.CAN_HW_Type = 0;
    rec.Bootloader_CAN_Bus = f.int16(QStringLiteral("Bootloader_CAN_Bus"));
    if (rec.Bootloader_CAN_Bus < 0 || rec.Bootloader_CAN_Bus > 4)
        rec.Bootloader_CAN_Bus = 0;
    rec.IO_DEF_Bezeichnung = f.text(QStringLiteral("IO_DEF_Bezeichnung"));
    rec.PEMicro_Image = f.text(QStringLiteral("PEMicro_Image"));
    rec.Multiplex_Type = f.text(QStringLiteral("Multiplex_Type"));
    rec.Sleep_Type = f.text(QStringLiteral("Sleep_Type"));
    rec.Testprogramm_Stoppen = f.int16(QStringLiteral("Testprogramm_Stoppen"));
    rec.Flash_Prog_Active = f.yesNo(QStringLiteral("Flash_Prog_Active"));
    rec.Flash_Prog_Artikelnr = f.text(QStringLiteral("Flash_Prog_Artikelnr"));
    rec.Change_Date = f.text(QStringLiteral("Change_Date"));
    rec.Change_Info = f.text(QStringLiteral("Change_Info"));
    rec.RelMatrix_Adapter = f.text(QStringLiteral("RelMatrix_Adapter"));
    rec.RelMatrix_CAN_Type = f.text(QStringLiteral("RelMatrix_CAN_Type"));
    rec.RelMatrix_P_GND = f.text(QStringLiteral("RelMatrix_P_GND"));
    rec.RelMatrix_P_12V = f.text(QStringLiteral("RelMatrix_P_12V"));
    rec.RelMatrix_P_24V = f.text(QStringLiteral("RelMatrix_P_24V"));
    rec.RelMatrix_P_CAN_H = f.text(QStringLiteral("RelMatrix_P_CAN_H"));
    rec.RelMatrix_P_CAN_L = f.text(QStringLiteral("RelMatrix_P_CAN_L"));
    rec.RelMatrix_P_CAN_GND = f.text(QStringLiteral("RelMatrix_P_CAN_GND"));
    rec.RelMatrix_P_HW_BL = f.text(QStringLiteral("RelMatrix_P_HW_BL"));
    rec.RelMatrix_P_HW_BL_GND = f.yesNo(QStringLiteral("RelMatrix_P_HW_BL_GND"));
    rec.Trace_Codes = f.int16(QStringLiteral("Trace_Codes"));
    // a negative count gives the one element 0, as the sticker list does
    rec.Trace_Code_List.assign(size_t(rec.Trace_Codes < 0 ? 0 : rec.Trace_Codes) + 1, 0);
    rec.Trace_Code_Index = 0;
    rec.Label_Typ = f.text(QStringLiteral("Label_Typ"));
    rec.Label_Anzahl = f.text(QStringLiteral("Label_Anzahl"));
    rec.Execute_Special_Routine = f.yesNo(QStringLiteral("Execute_Special_Routine"));
    rec.Special_Routine_Link = f.text(QStringLiteral("Special_Routine_Link"));
    rec.BL_Version = 0;
    rec.SW_Version.clear();
    rec.Library_Version = 0;
}

} // namespace

int16_t DB_ADO_Read_Werksdaten(int16_t mode, WERKSDATEN_STR& rec, const QString& partNumber,
                               int16_t skipLogCounts, QString& errText)
{
    int16_t result = 3;
    const auto open = openFactoryStore(kReadTitle, &errText);
    if (!open)
        return 3;
    ScopedConnection& c = *open;
    try {
        const QString table = c.ident(QStringLiteral("Werksdaten"));
        if (mode == 1) {
            const QueryResult q = c.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                              .arg(table, c.ident(QStringLiteral("Teilenummer"))),
                                          {partNumber});
            if (!q.ok)
                throw FieldError{q.error};
            if (q.rows.empty())
                return 7;
            readRow(RowReader(q.rows, 0), rec, partNumber, skipLogCounts);
            result = 0;
        } else if (mode == 0) {
            const QueryResult q = c.query(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                                              .arg(c.ident(QStringLiteral("Teilenummer")),
                                                   c.ident(QStringLiteral("Bezeichnung")),
                                                   c.ident(QStringLiteral("RelMatrix_Adapter")), table));
            if (!q.ok)
                throw FieldError{q.error};
            std::vector<WERKSDATEN_LIST_STR> list;
            list.reserve(q.rows.size());
            for (size_t i = 0; i < q.rows.size(); ++i) {
                const RowReader f(q.rows, i);
                list.push_back({f.text(QStringLiteral("Teilenummer")), f.text(QStringLiteral("Bezeichnung")),
                                f.text(QStringLiteral("RelMatrix_Adapter"))});
            }
            sortByKeyText(list, [](const WERKSDATEN_LIST_STR& r) { return r.Teilenummer; });
            if (list.size() > size_t(INT16_MAX))
                throw FieldError{QStringLiteral("Overflow (list of %1 rows)").arg(list.size())};
            // an empty table leaves the list read before (and the result 3)
            if (!list.empty()) {
                rec.Liste = std::move(list);
                gWerksdaten_Count = int16_t(rec.Liste.size());
                result = 0;
            }
        }
    } catch (const FieldError& e) {
        reportCaught(kReadTitle, e.description, &errText);
    }
    return result;
}

QVariant DB_ADO_Check_Werksdatenbank(const QString& path)
{
    int16_t result = 6;
    const auto open = openStore(path);
    if (!open)
        return result;
    ScopedConnection& c = *open;
    const QueryResult q = c.tableNames();
    if (!q.ok) {
        reportCaught(kCheckTitle, q.error);
        return result;
    }
    bool werksdaten = false, artikel = false;
    for (const QVariantList& row : q.rows.values) {
        const QString name = row.value(0).toString();
        werksdaten = werksdaten || name == QLatin1String("Werksdaten");
        artikel = artikel || name == QLatin1String("Verkaufsartikel");
    }
    if (werksdaten && artikel)
        result = 0;
    return result;
}
