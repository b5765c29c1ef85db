// The take-over of the user's pin data into the rows of a fresh I/O definition database.
#include "projectdb/io_def_variant.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/pin_fields.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/table_pattern.h"
#include "projectdb/dbaccess/db_catalogue.h"

#include <algorithm>

using kiv::db::DbFailure;
using kiv::db::Recordset;
using kiv::projectdb::field;
using kiv::projectdb::need;
using kiv::projectdb::setField;
using kiv::projectdb::setText;
using kiv::projectdb::trimmedField;

namespace {

// Whether a file of version v has the column (the column catalogue's versions).
bool has(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::IoDef, "MCU_HW_DEF", column, v); }

// Walks every row of the table; handle returns whether the row got values (then stored).
void eachRow(Recordset& rs, const std::function<bool(Recordset&)>& handle)
{
    // The handler works on the current row and must not set a field and then return false, because
    // Update is skipped in that case.
    kiv::projectdb::needOpen(rs);
    if (rs.BOF() && rs.EOF_())
        return;
    need(rs.MoveFirst(), rs);
    const int n = rs.RecordCount();
    for (int i = 0; i < n; ++i) {
        if (handle(rs))
            need(rs.Update(), rs);
        // No step after the last row, so the walk ends on a row and not past the end.
        if (i < rs.RecordCount() - 1)
            need(rs.MoveNext(), rs);
    }
}

// base_name is filled when a customer name has taken the place of the pin's own name, so a
// non-empty one shows that there is a customer name to carry over.
bool hasCustomerName(const QString& baseName) { return !baseName.isEmpty(); }

void moduleRow()
{
    Recordset& rs = gRS_MCU_HW_DEF;
    kiv::projectdb::needOpen(rs);
    if (rs.BOF() && rs.EOF_())
        return;
    need(rs.MoveFirst(), rs);
    // Takes the version of the file being filled, so the column and table tests that follow go by
    // this file and not by the project the user's data came from. The other members still hold the
    // user's values.
    gMCU_HW_DEF.DB_Version = trimmedField(rs, "DB_Version");
    const double v = kiv::projectdb::ioDefVersionF();
    if (has(v, "MD5_Checksums"))
        setText(rs, "MD5_Checksums", gMCU_HW_DEF.MD5_Checksums);
    if (has(v, "Project_User_Text"))
        setText(rs, "Project_User_Text", DB_Field_Write_Text(gMCU_HW_DEF.Project_User_Text));
    need(rs.Update(), rs);
}

bool portRow(Recordset& rs)
{
    const QString port = trimmedField(rs, "port");
    const QString bit = trimmedField(rs, "bit");
    const QString name = trimmedField(rs, "Bezeichnung");
    const QString direction = trimmedField(rs, "direction");
    const int16_t visible = kiv::projectdb::storedFlag(field(rs, "visible"), "visible");
    // Rows of port "0" and invisible rows keep what the fresh file holds.
    if (port == QLatin1String("0") || visible == 0)
        return false;
    // The smaller of count and size, so a count beyond the array cannot lead the loop past its
    // end.
    const int n = std::min<int>(gPORT_PIN_DEF_Count, int(gPORT_PIN_DEF.size()));
    const PORT_PIN_DEF_STR* match = nullptr;
    const PORT_PIN_DEF_STR* only = nullptr;
    int candidates = 0;
    for (int i = 0; i < n; ++i) {
        const PORT_PIN_DEF_STR& m = gPORT_PIN_DEF[size_t(i)];
        if (m.port != port || m.bit != bit || m.direction != direction)
            continue;
        ++candidates;
        only = &m;
        // Both names are compared because m.name may hold the customer name while base_name holds
        // the pin's own. The first hit stays.
        if (!match && (m.base_name == name || m.name == name))
            match = &m;
    }
    // A differing name is accepted only when port, bit and direction fit a single element. For a
    // row "LAMP", one candidate "HORN" is taken; with "HORN" and "FAN" the choice is open and the
    // row stays unchanged.
    if (!match && candidates == 1)
        match = only;
    if (!match)
        return false;
    if (hasCustomerName(match->base_name))
        setText(rs, "Bezeichnung_Kunde", match->Bezeichnung_Kunde);
    setText(rs, "value", match->value);
    setText(rs, "hi_entprell_cnt", match->hi_entprell_cnt);
    setText(rs, "lo_entprell_cnt", match->lo_entprell_cnt);
    return true;
}

bool analogRow(Recordset& rs)
{
    const QString channel = trimmedField(rs, "adc_channel");
    const QString type = trimmedField(rs, "multiplex_type");
    const QString direction = trimmedField(rs, "direction");
    const QString name = trimmedField(rs, "Bezeichnung");
    const int16_t multiplex = kiv::projectdb::flagOf(trimmedField(rs, "multiplex"), "multiplex");
    // This row gets no user values.
    if (name == QLatin1String("OS_ANALOG_PIN_MAX"))
        return false;
    const int n = std::min<int>(gANALOG_PIN_DEF_Count, int(gANALOG_PIN_DEF.size()));
    for (int i = 0; i < n; ++i) {
        const ANALOG_PIN_DEF_STR& m = gANALOG_PIN_DEF[size_t(i)];
        // All four have to agree and the first such element wins; the name plays no part, so a pin
        // renamed in the fresh file still gets its values.
        if (m.adc_channel != channel || m.multiplex != multiplex || m.multiplex_type != type || m.direction != direction)
            continue;
        if (hasCustomerName(m.base_name))
            setText(rs, "Bezeichnung_Kunde", m.Bezeichnung_Kunde);
        setField(rs, "adc_max", m.adc_max);
        // samples is carried over from version 7 on.
        if (kiv::projectdb::ioDefVersionF() >= 7)
            setText(rs, "samples", m.samples);
        return true;
    }
    return false;
}

bool pwmRow(Recordset& rs)
{
    const QString channel = trimmedField(rs, "timer_channel");
    const int n = std::min<int>(gPWM_PIN_DEF_Count, int(gPWM_PIN_DEF.size()));
    for (int i = 0; i < n; ++i) {
        const PWM_PIN_DEF_STR& m = gPWM_PIN_DEF[size_t(i)];
        // The timer channel alone is the key; of two elements with the same channel the first is
        // used.
        if (m.timer_channel != channel)
            continue;
        setText(rs, "init", m.init);
        setText(rs, "adc_active", m.adc_active);
        setText(rs, "adc_filter", m.adc_filter);
        setText(rs, "adc_startbed", m.adc_startbed);
        setText(rs, "current_max", m.current_max);
        // The customer name needs both version 23 or later and a name to carry over; the values
        // above are written in either case.
        if (kiv::projectdb::ioDefVersionF() >= 23 && hasCustomerName(m.base_name))
            setText(rs, "Bezeichnung_Kunde", m.Bezeichnung_Kunde);
        return true;
    }
    return false;
}

} // namespace

// Expects the fresh file open in gConn_IODEF and the user's data still in the global arrays.
// Reading the fresh file's tables into them beforehand would replace the data to be carried over.
int16_t DB_ADO_Save_IO_DEF_USER_NAMES()
{
    const QString proc = QStringLiteral("DB_ADO_Save_IO_DEF_USER_NAMES");
    if (gDB_Open != 1)
        return 3;
    try {
        // One transaction spans all tables, so a failure in a later one also takes back the rows
        // stored before it.
        kiv::db::TransactionScope tx(gConn_IODEF);
        if (!tx.ok())
            throw DbFailure(gConn_IODEF.lastError());
        try {
            // Has to run first, as it loads the DB_Version that the tests below depend on.
            moduleRow();
            // Version 3 gets the module row only, version 5 also the ports, and version 6 the
            // analog and PWM rows as well.
            if (kiv::projectdb::ioDefVersionLenient() >= 4) {
                eachRow(gRS_PORT_PIN_DEF, portRow);
                if (kiv::projectdb::ioDefVersionLenient() >= 6) {
                    eachRow(gRS_ANALOG_PIN_DEF, analogRow);
                    eachRow(gRS_PWM_PIN_DEF, pwmRow);
                }
            }
            if (!tx.commit())
                throw DbFailure(gConn_IODEF.lastError());
        } catch (...) {
            // Rolls back on every exception, but only a DbFailure becomes a 3 below; others pass
            // on to the caller.
            tx.rollback();
            throw;
        }
        return 0;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}
