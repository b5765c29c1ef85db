/*
 * Reads and writes CAN bit timings in two tables: the definitions, filtered into
 * gCAN_BAUDRATEN_DEF, and the project's rows in gProject_CAN_Baudrate. The filter takes oscillator
 * and bus clock from gMCU_HW_DEF, so that has to be filled first. The project read derives
 * gw_input from gCAN_Gateway, so the gateways have to be read before it. Timings also go from a
 * project row back into the definitions, by the user row save. Conversions fail by throwing
 * DbFailure, which ends as a reported error and the result 3.
 */
#include "projectdb/can_baudrate.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/can_db.h"
#include "projectdb/db_reading.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/table_pattern.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/helpers/path_helpers.h"

using kiv::db::DbFailure;
using kiv::db::Recordset;
using kiv::projectdb::field;
using kiv::projectdb::need;
using kiv::projectdb::setField;

namespace kiv::projectdb {
// Any other text, also one not filled yet, selects the rows with Osc_Clk 1.
int oscillatorNumber() { return gMCU_HW_DEF.HW_OSC_CLK == QLatin1String("OSC_CLK_4MHZ") ? 0 : 1; }
} // namespace kiv::projectdb

namespace {

// Whether a file of version v has the column (the column catalogue's versions).
bool ioDefHas(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::IoDef, "CAN_BAUDRATEN_DEF", column, v); }
bool canDpHas(double v, const char* column) { return kiv::db::hasColumn(kiv::db::DbKind::CanDp, "CAN_BAUDRATE", column, v); }

// A stored value as a 16-bit integer; a missing value fails.
int16_t value16(Recordset& rs, const char* name)
{
    const QVariant v = field(rs, name);
    // toString() turns a null into empty text, so the test has to come first for the message to
    // name the real cause.
    if (v.isNull())
        throw DbFailure(QStringLiteral("Invalid use of Null: ") + QString::fromLatin1(name));
    return kiv::projectdb::strictInt16Of(v.toString(), name);
}

QString valueText(Recordset& rs, const char* name)
{
    const QVariant v = field(rs, name);
    if (v.isNull())
        throw DbFailure(QStringLiteral("Invalid use of Null: ") + QString::fromLatin1(name));
    return v.toString();
}

// Whether the row's Osc_Clk is the oscillator number (a missing value matches nothing).
bool oscillatorMatches(Recordset& rs, int osc)
{
    const QVariant v = field(rs, "Osc_Clk");
    if (DB_Field_Is_Empty(v))
        return false;
    // Text that is no number is a mismatch here, not a failure, so one odd row does not stop the
    // read.
    const auto n = kiv::db::strictNumber(v.toString());
    return n && *n == osc;
}

// Whether the row's Bus_Clk (where the file has it) allows the module's bus clock.
bool busClockMatches(Recordset& rs, int version)
{
    if (!ioDefHas(version, "Bus_Clk"))
        return true;
    const int16_t bc =
        kiv::projectdb::strictInt16Of(kiv::helpers::trimBlanks(DB_Field_Number(field(rs, "Bus_Clk"))), "Bus_Clk");
    // A stored 0 fits any bus clock; 40, for example, fits only a module whose HW_BUS_CLK is 40.
    return bc == 0 || bc == gMCU_HW_DEF.HW_BUS_CLK;
}

// Shared by both tables. A null in activ or in one of the numbers throws and so ends the whole
// read, not just this row. Clock_Source becomes 0 where the file has no such column.
void readTiming(Recordset& rs, CAN_BAUDRATE_STR& b, bool withClockSource)
{
    b.Baudrate = DB_Field_Trim(field(rs, "Baudrate"));
    b.activ = valueText(rs, "activ");
    b.Jump_Width = value16(rs, "Jump_Width");
    b.Prescaler = value16(rs, "Prescaler");
    b.Time_Segment1 = value16(rs, "Time_Segment1");
    b.Time_Segment2 = value16(rs, "Time_Segment2");
    b.Clock_Source = withClockSource ? value16(rs, "Clock_Source") : int16_t(0);
}

} // namespace

int16_t DB_ADO_Read_CAN_BAUDRATEN_DEF()
{
    const QString proc = QStringLiteral("DB_ADO_Read_CAN_BAUDRATEN_DEF");
    if (gDB_Open != 1)
        return 3;
    const int osc = kiv::projectdb::oscillatorNumber();
    // Number of rows accepted so far and index of the next free slot. It lives outside the try so
    // that the handler can still publish it.
    int16_t k = 0;
    try {
        const int v = kiv::projectdb::ioDefVersion();
        Recordset& rs = gRS_CAN_BAUDRATEN_DEF;
        kiv::projectdb::needOpen(rs);
        if (rs.BOF() && rs.EOF_())
            return 0; // the definitions read before stay
        const int n = rs.RecordCount();
        // Sized for the unfiltered table. Slots from gCAN_BAUDRATEN_DEF_Count on hold no accepted
        // row, so loops must use the count and not size().
        gCAN_BAUDRATEN_DEF.assign(size_t(n), CAN_BAUDRATE_STR{});
        need(rs.MoveFirst(), rs);
        for (int i = 0; i < n; ++i) {
            // A row is read into slot k first, and k moves on only if the bus clock fits too. With
            // HW_BUS_CLK 20 and three rows of the right oscillator with Bus_Clk 0, 40 and 20, the
            // first takes slot 0, the second fills slot 1 without being counted, and the third
            // overwrites slot 1: the count is 2.
            if (!ioDefHas(v, "Osc_Clk") || oscillatorMatches(rs, osc)) {
                CAN_BAUDRATE_STR& b = gCAN_BAUDRATEN_DEF[size_t(k)];
                b = CAN_BAUDRATE_STR{};
                readTiming(rs, b, ioDefHas(v, "Clock_Source"));
                b.Comment = DB_Field_Trim(field(rs, "Comment"));
                if (!ioDefHas(v, "Osc_Clk") || busClockMatches(rs, v))
                    ++k;
            }
            // No step after the last row, which leaves the recordset on a row instead of at its
            // end.
            if (i < rs.RecordCount() - 1)
                need(rs.MoveNext(), rs);
        }
        gCAN_BAUDRATEN_DEF_Count = k;
        return 0;
    } catch (const DbFailure& f) {
        // Only the rows accepted before the failure count, none if it came before the first.
        if (!gCAN_BAUDRATEN_DEF.empty())
            gCAN_BAUDRATEN_DEF_Count = k;
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

// Looks for the row first and opens the transaction only when there is something to write, so the
// early returns have nothing to roll back. An empty table or a missing user row gives 3 without a
// report.
int16_t DB_ADO_Save_CAN_BAUDRATEN_DEF_User(int16_t busIndex)
{
    const QString proc = QStringLiteral("DB_ADO_Save_Project_CAN_BAUDRATE");
    if (gDB_Open != 1)
        return 3;
    const int osc = kiv::projectdb::oscillatorNumber();
    Recordset& rs = gRS_CAN_BAUDRATEN_DEF;
    try {
        kiv::projectdb::needOpen(rs);
        if (rs.BOF() && rs.EOF_())
            return 3;
        const int v = kiv::projectdb::ioDefVersion();
        // Without Osc_Clk no row can be matched to the oscillator; nothing is written and the
        // result is still 0.
        if (!ioDefHas(v, "Osc_Clk"))
            return 0;
        // The count and the vector are separate globals, so the index is held against both.
        if (busIndex < 0 || busIndex >= gProject_CAN_Baudrate_Count || size_t(busIndex) >= gProject_CAN_Baudrate.size())
            throw DbFailure(QStringLiteral("Subscript out of range"));
        need(rs.MoveFirst(), rs);
        // The first user row of the module's oscillator, whatever bus clock it is for.
        while (!rs.EOF_()) {
            // The name is compared without regard to case: "def-user" is found as well.
            if (oscillatorMatches(rs, osc) && DB_Field_Text(field(rs, "Baudrate")).toUpper() == QLatin1String("DEF-USER"))
                break;
            need(rs.MoveNext(), rs);
        }
        if (rs.EOF_())
            return 3;
        const CAN_BAUDRATE_STR& b = gProject_CAN_Baudrate[size_t(busIndex)];
        kiv::db::TransactionScope tx(gConn_IODEF);
        if (!tx.ok())
            throw DbFailure(gConn_IODEF.lastError());
        // Just these four values are replaced; Baudrate, activ, Clock_Source and Comment of the
        // user row keep what is stored.
        setField(rs, "Jump_Width", int(b.Jump_Width));
        setField(rs, "Prescaler", int(b.Prescaler));
        setField(rs, "Time_Segment1", int(b.Time_Segment1));
        setField(rs, "Time_Segment2", int(b.Time_Segment2));
        if (!rs.Update()) {
            // Copied before rollback() and reopen(), so that neither can change the error that
            // gets reported.
            const kiv::db::DbError e = rs.lastError();
            tx.rollback();
            rs.reopen();
            throw DbFailure(e);
        }
        if (!tx.commit())
            throw DbFailure(gConn_IODEF.lastError());
        return 0;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

int16_t DB_ADO_Read_Project_CAN_BAUDRATE()
{
    const QString proc = QStringLiteral("DB_ADO_Read_Project_CAN_BAUDRATE");
    if (gDB_Open != 1)
        return 3;
    int v = 0;
    try {
        // Fetched before readRows and captured by value, so an unreadable version is reported here
        // and no row is touched.
        v = kiv::projectdb::canDpVersion();
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
    return kiv::projectdb::readRows<CAN_BAUDRATE_STR>(
        proc, gRS_CAN_BAUDRATE, gProject_CAN_Baudrate, gProject_CAN_Baudrate_Count, [v](Recordset& rs, CAN_BAUDRATE_STR& b) {
            // Files without can_bus_id get CAN_BUS_0 for each row and no gateway input.
            if (!canDpHas(v, "can_bus_id")) {
                b.can_bus_id = QStringLiteral("CAN_BUS_0");
                b.gw_input = 0;
            } else {
                b.can_bus_id = DB_Field_Trim(field(rs, "can_bus_id"));
                b.gw_input = 0;
                // gw_input is worked out from the gateways and not read from its column. An
                // input_bus_id may be the bare number or the full name: both "1" and "CAN_BUS_1"
                // mark the row with can_bus_id "CAN_BUS_1" by -1.
                for (int j = 0; j < gCAN_Gateway_Count && size_t(j) < gCAN_Gateway.size(); ++j) {
                    const QString& in = gCAN_Gateway[size_t(j)].input_bus_id;
                    if (QStringLiteral("CAN_BUS_") + in == b.can_bus_id || in == b.can_bus_id) {
                        b.gw_input = -1;
                        break;
                    }
                }
            }
            readTiming(rs, b, canDpHas(v, "Clock_Source"));
            b.Comment = DB_Field_Text(field(rs, "Comment"));
        },
        kiv::projectdb::EmptyTable::KeepRows);
}

int16_t DB_ADO_Save_Project_CAN_BAUDRATE()
{
    const QString proc = QStringLiteral("DB_ADO_Save_Project_CAN_BAUDRATE");
    if (gDB_Open != 1)
        return 3;
    int v = 0;
    try {
        v = kiv::projectdb::canDpVersion();
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
    return kiv::projectdb::saveRows<CAN_BAUDRATE_STR>(
        proc, gConn_CANDP, gRS_CAN_BAUDRATE, gProject_CAN_Baudrate, gProject_CAN_Baudrate_Count,
        [v](Recordset& rs, CAN_BAUDRATE_STR& b) {
            // The test for can_bus_id covers gw_input as well, which is stored as -1 or 0 whatever
            // nonzero value the row holds.
            if (canDpHas(v, "can_bus_id")) {
                setField(rs, "can_bus_id", b.can_bus_id);
                setField(rs, "gw_input", b.gw_input != 0 ? -1 : 0);
            }
            if (canDpHas(v, "Clock_Source"))
                setField(rs, "Clock_Source", int(b.Clock_Source));
            setField(rs, "Baudrate", b.Baudrate);
            setField(rs, "activ", b.activ);
            setField(rs, "Jump_Width", int(b.Jump_Width));
            setField(rs, "Prescaler", int(b.Prescaler));
            setField(rs, "Time_Segment1", int(b.Time_Segment1));
            setField(rs, "Time_Segment2", int(b.Time_Segment2));
            setField(rs, "Comment", DB_Field_Write_Text(b.Comment));
        });
}
