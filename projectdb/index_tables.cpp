/*
 * Moves three small tables between an I/O definition database and global lists. Two templates do
 * the work for all of them, given the table's recordset, list, count and a function that copies
 * one row's fields. Both first need an open database, then compare the file's version with the
 * first version that has the table, and touch rows only after that. The count global, not the
 * list's length, says how many elements are real.
 */
#include "projectdb/index_tables.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/pin_fields.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/table_pattern.h"
#include "projectdb/dbaccess/db_catalogue.h"

using kiv::db::DbFailure;
using kiv::db::Recordset;
using kiv::projectdb::setField;
using kiv::projectdb::setText;
using kiv::projectdb::trimmedField;

namespace {

// Whether a file of version v has the column (the column catalogue's versions).
bool has(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::IoDef, "ZNR_TNR_DEF", column, v); }

// The version below the table's first: true (a text that is no number fails, status 3).
bool below(int first, const QString& proc, int16_t& status)
{
    // True alone is ambiguous: the file may be too old (status 0) or its version unreadable
    // (status 3), so callers must look at the status as well.
    try {
        status = 0;
        return kiv::projectdb::ioDefVersionF() < first;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        status = 3;
        return true;
    }
}

template <class T>
int16_t readList(const char* procName, int first, Recordset& rs, std::vector<T>& list, int16_t& count,
                 const std::function<void(Recordset&, T&)>& fill)
{
    const QString proc = QString::fromLatin1(procName);
    if (gDB_Open != 1)
        return 3;
    int16_t status = 0;
    if (below(first, proc, status)) {
        // For a file of version 8 and a table from version 9 the result is success with count 0;
        // the list keeps its elements, so readers must go by the count.
        if (status == 0)
            count = 0;
        return status;
    }
    status = kiv::projectdb::readRows<T>(proc, rs, list, count, fill);
    // One default element keeps index 0 valid for code that looks at the first entry, while the
    // count still says there are no rows.
    if (status == 0 && count == 0)
        list.assign(1, T{});
    return status;
}

template <class T>
int16_t saveList(const char* procName, int first, Recordset& rs, std::vector<T>& list, int16_t count,
                 const std::function<void(Recordset&, T&)>& put)
{
    const QString proc = QString::fromLatin1(procName);
    if (gDB_Open != 1)
        return 3;
    int16_t status = 0;
    // A file too old for the table is left untouched and the save counts as done.
    if (below(first, proc, status))
        return status;
    // The count decides how many elements are stored; a negative one is taken as 0, which leaves
    // the table without rows.
    return kiv::projectdb::saveRows<T>(proc, gConn_IODEF, rs, list, std::max<int>(count, 0), put);
}

void readName(Recordset& rs, QString& name) { name = trimmedField(rs, "name"); }
void writeName(Recordset& rs, QString& name) { setText(rs, "name", DB_Field_Write_Text(name)); }

void readZnr(Recordset& rs, ZNR_TNR_DEF_STR& z)
{
    const double v = kiv::projectdb::ioDefVersionF();
    z.ZNR = trimmedField(rs, "ZNR");
    z.TNR = trimmedField(rs, "TNR");
    z.Description = trimmedField(rs, "Description");
    // This column has its own version test; without it the text is emptied rather than left
    // undefined by the row.
    z.Description_TNR = has(v, "Description_TNR") ? trimmedField(rs, "Description_TNR") : QString();
}

void writeZnr(Recordset& rs, ZNR_TNR_DEF_STR& z)
{
    const double v = kiv::projectdb::ioDefVersionF();
    setText(rs, "ZNR", DB_Field_Write_Text(z.ZNR));
    setText(rs, "TNR", DB_Field_Write_Text(z.TNR));
    setText(rs, "Description", DB_Field_Write_Text(z.Description));
    if (has(v, "Description_TNR"))
        setText(rs, "Description_TNR", z.Description_TNR);
}

} // namespace

int16_t DB_ADO_Read_EEPROM_INDEX_DEF_STR()
{
    return readList<QString>("DB_ADO_Read_EEPROM_INDEX_DEF_STR", 9, gRS_EEPROM_INDEX_DEF, gEEPROM_INDEX_Names,
                             gEEPROM_INDEX_Count, readName);
}

int16_t DB_ADO_Read_USERVAR_INDEX_DEF_STR()
{
    return readList<QString>("DB_ADO_Read_USERVAR_INDEX_DEF_STR", 9, gRS_USERVAR_INDEX_DEF, gUSERVAR_INDEX_Names,
                             gUSERVAR_INDEX_Count, readName);
}

int16_t DB_ADO_Read_ZNR_TNR_DEF_STR()
{
    return readList<ZNR_TNR_DEF_STR>("DB_ADO_Read_ZNR_TNR_DEF_STR", 29, gRS_ZNR_TNR_DEF, gZNR_TNR, gZNR_TNR_Count, readZnr);
}

int16_t DB_ADO_Save_EEPROM_INDEX_DEF_STR()
{
    return saveList<QString>("DB_ADO_Save_EEPROM_INDEX_DEF_STR", 9, gRS_EEPROM_INDEX_DEF, gEEPROM_INDEX_Names,
                             gEEPROM_INDEX_Count, writeName);
}

int16_t DB_ADO_Save_USERVAR_INDEX_DEF_STR()
{
    return saveList<QString>("DB_ADO_Save_USERVAR_INDEX_DEF_STR", 9, gRS_USERVAR_INDEX_DEF, gUSERVAR_INDEX_Names,
                             gUSERVAR_INDEX_Count, writeName);
}

int16_t DB_ADO_Save_ZNR_TNR_DEF_STR()
{
    return saveList<ZNR_TNR_DEF_STR>("DB_ADO_Save_ZNR_TNR_DEF_STR", 29, gRS_ZNR_TNR_DEF, gZNR_TNR, gZNR_TNR_Count, writeZnr);
}
