/*
 * Moves the common pins between the open I/O definition database and the shared array, and
 * prepares the records that new port, analog and common pins start from. One column list drives
 * both reading and writing, and the file's version decides which of its columns are touched.
 * Reading and saving first check that a database is open and that its version has the table, then
 * hand a row callback to the shared row loops. The defaults come either from fixed values or from
 * the column defaults stored in the file, depending on the version passed in.
 */
#include "projectdb/common_pin_def.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/pin_fields.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/table_pattern.h"
#include "projectdb/dbaccess/db_catalogue.h"

using kiv::db::DbFailure;
using kiv::db::Recordset;
using kiv::projectdb::ioDefVersionF;
using kiv::projectdb::setField;
using kiv::projectdb::setText;
using kiv::projectdb::trimmedField;

namespace {

using C = COMMON_PIN_DEF_STR;

// Whether a file of version v has the column (the column catalogue's versions).
bool has(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::IoDef, "COMMON_PIN_DEF", column, v); }

struct Gated {
    const char* column;
    QString C::*member;
};
// Every name here must also stand in the column catalogue: the version test throws
// std::logic_error for an unknown one, which the DbFailure handlers here do not catch.
const Gated kColumns[] = {
    {"Pin_Type", &C::Pin_Type},
    {"Pin_Type_Name", &C::Pin_Type_Name},
    {"Steckerpin", &C::Steckerpin},
    {"Nadeladapter", &C::Nadeladapter},
    {"Universal_Name", &C::Universal_Name},
    {"Universal_Name_Ext1", &C::Universal_Name_Ext1},
    {"Universal_Name_Ext2", &C::Universal_Name_Ext2},
    {"Universal_Name_Ext3", &C::Universal_Name_Ext3},
    {"Universal_Name_Ext4", &C::Universal_Name_Ext4},
    {"Universal_Name_Ext5", &C::Universal_Name_Ext5},
    {"Tester_Comment", &C::Tester_Comment},
};

// The record is emptied first, so a column the version lacks leaves a blank member and not the
// previous row's text. A version 19 file fills seven members, up to Universal_Name_Ext2; the other
// three extensions start at 30 and Tester_Comment at 31.
void readRow(Recordset& rs, C& r)
{
    const double v = ioDefVersionF();
    r = C{};
    for (const Gated& g : kColumns)
        if (has(v, g.column))
            r.*(g.member) = trimmedField(rs, g.column);
}

// Uses the same gate as readRow, so a member whose column the version lacks is passed over without
// an error.
void writeRow(Recordset& rs, C& r)
{
    const double v = ioDefVersionF();
    for (const Gated& g : kColumns)
        if (has(v, g.column))
            setText(rs, g.column, r.*(g.member));
}

// A file without the table (a version text that is no number fails).
bool belowTable(const QString& proc, int16_t& status)
{
    // True means the caller must stop, and status tells why: 0 when the version has no such table,
    // 3 when the version could not be read.
    try {
        status = 0;
        return !kiv::db::hasTable(kiv::db::DbKind::IoDef, "COMMON_PIN_DEF", ioDefVersionF());
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        status = 3;
        return true;
    }
}

// The values agree with the defaults of the same columns in the column catalogue, so a change
// belongs in both places.
void builtInDefaults()
{
    PORT_PIN_DEF_STR& p = gPORT_PIN_DEF_Default;
    p.name = QStringLiteral("NEW_IO");
    p.Bezeichnung_Kunde.clear();
    p.comment.clear();
    p.port = QStringLiteral("PORT_A");
    p.bit = QStringLiteral("0");
    p.direction = QStringLiteral("PD_IN");
    p.pullup = QStringLiteral("DONT_CARE");
    p.pull_enable = QStringLiteral("PE_OFF");
    p.int_edge = QStringLiteral("DONT_CARE");
    p.int_enable = QStringLiteral("PI_OFF");
    p.value = p.hi_entprell_cnt = p.lo_entprell_cnt = QStringLiteral("0");
    p.multiplex = p.visible = 0;
    p.inverted = 0;
    for (QString* s : {&p.Steckerpin, &p.Nadeladapter, &p.Voltage_LH, &p.Voltage_HL, &p.Compare_Value, &p.Kal_ADC_Name,
                       &p.Kal_EEPROM_Index, &p.Stromsenke_Kanal, &p.Invert_OC})
        s->clear();

    ANALOG_PIN_DEF_STR& a = gANALOG_PIN_DEF_Default;
    a.name = QStringLiteral("NEW_ANALOG_INPUT");
    for (QString* s : {&a.Bezeichnung_Kunde, &a.comment, &a.adc_unit, &a.Steckerpin, &a.Nadeladapter, &a.Compare_Value})
        s->clear();
    for (QString* s : {&a.adc_channel, &a.min, &a.max, &a.entprell_cnt, &a.parameter_1, &a.parameter_2, &a.multiplex_type,
                       &a.samples})
        *s = QStringLiteral("0");
    a.direction = QStringLiteral("PD_IN");
    a.value = QStringLiteral("DONT_CARE");
    a.error_filter = QStringLiteral("ERR_OFF");
    a.visible = a.multiplex = 0;
    a.adc_max = 0;
    a.Toleranz = 1;

    COMMON_PIN_DEF_STR& c = gCOMMON_PIN_DEF_Default;
    c = COMMON_PIN_DEF_STR{};
    c.Pin_Type = QStringLiteral("88");
    c.Pin_Type_Name = QStringLiteral("NEW PIN");
}

// The file's columns lead the loop: one without a matching field is skipped, and a field whose
// column the file lacks keeps the value it had.
template <class R>
void defaultsFromColumns(kiv::db::DbConnection& conn, const QString& table, R& record,
                         const std::vector<kiv::projectdb::ColumnField<R>>& columns)
{
    if (!conn.isOpen())
        throw DbFailure(kiv::db::DbError{kiv::db::DbErrorKind::Closed, QStringLiteral("The database connection is closed"), {}});
    for (const kiv::db::ColumnInfo& info : conn.columns(table)) {
        const auto* c = kiv::projectdb::findColumn(columns, info.name, kiv::projectdb::kDefault);
        if (c)
            kiv::projectdb::setFieldFromText(record, *c, kiv::projectdb::columnDefaultText(info.defaultValue),
                                             kiv::projectdb::TextSource::ColumnDefault);
    }
}

} // namespace

namespace kiv::projectdb {

QString columnDefaultText(const QVariant& stored)
{
    QString t = DB_Field_Trim(stored);
    // The length test keeps a lone quote character from counting as both ends of a pair. 'NEW_IO'
    // in quotes becomes NEW_IO.
    if (t.size() >= 2 && ((t.startsWith(u'"') && t.endsWith(u'"')) || (t.startsWith(u'\'') && t.endsWith(u'\''))))
        t = t.mid(1, t.size() - 2);
    return t;
}

} // namespace kiv::projectdb

int16_t DB_ADO_Read_COMMON_PIN_DEF_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Read_COMMON_PIN_DEF_STR");
    if (gDB_Open != 1)
        return 3;
    int16_t status = 0;
    if (belowTable(proc, status)) {
        // An old file simply has no common pins, so the count drops to 0 and rows of an earlier
        // project do not linger. With status 3 the count stays as it was.
        if (status == 0)
            gCOMMON_PIN_DEF_Count = 0;
        return status;
    }
    return kiv::projectdb::readRows<C>(proc, gRS_COMMON_PIN_DEF, gCOMMON_PIN_DEF, gCOMMON_PIN_DEF_Count, readRow);
}

int16_t DB_ADO_Save_COMMON_PIN_DEF_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Save_COMMON_PIN_DEF_STR");
    if (gDB_Open != 1)
        return 3;
    int16_t status = 0;
    // Saving to a file below version 15 writes nothing and still reports success.
    if (belowTable(proc, status))
        return status;
    return kiv::projectdb::saveRows<C>(proc, gConn_IODEF, gRS_COMMON_PIN_DEF, gCOMMON_PIN_DEF, gCOMMON_PIN_DEF_Count, writeRow);
}

int16_t DB_ADO_Read_Default_Values_IO_DEF(kiv::db::DbConnection& connection, int16_t version)
{
    const QString proc = QStringLiteral("DB_ADO_Read_Default_Values_IO_DEF");
    if (gDB_Open != 1)
        return 3;
    // This branch does not touch the connection, so it works without the file's column
    // information.
    if (version < 33) {
        builtInDefaults();
        return 0;
    }
    try {
        // The records are filled one after the other; if a later table fails, those before it
        // already hold their new values.
        defaultsFromColumns(connection, QStringLiteral("ANALOG_PIN_DEF"), gANALOG_PIN_DEF_Default, kiv::projectdb::analogColumns());
        defaultsFromColumns(connection, QStringLiteral("PORT_PIN_DEF"), gPORT_PIN_DEF_Default, kiv::projectdb::portColumns());
        defaultsFromColumns(connection, QStringLiteral("COMMON_PIN_DEF"), gCOMMON_PIN_DEF_Default, kiv::projectdb::commonColumns());
        return 0;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}
