/*
 * Loads a CAN database into globals and saves it back: the DB_DATA row, blocks, data points and
 * gateways. DB_DATA has to be read first, as it sets gCANDP_DB_Version, by which the other reads
 * and the saves decide which columns or tables exist. Blocks come before data points, because each
 * data point looks up the index of its block. Texts from the file are kept beside the numbers
 * derived from them, and the saves write the texts. Errors inside travel as DbFailure and leave as
 * a report and the result 3.
 */
#include "projectdb/can_db.h"

#include "projectdb/left_align_text.h"
#include "projectdb/db_reading.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/table_pattern.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/helpers/path_helpers.h"

#include <QRegularExpression>

using kiv::db::DbFailure;
using kiv::db::Recordset;
using kiv::projectdb::field;
using kiv::projectdb::need;
using kiv::projectdb::setField;

namespace kiv::projectdb {

// Throws DbFailure if the stored text is no 16-bit number, so callers need a try or
// versionOrReport.
int canDpVersion() { return strictInt16Of(gCANDP_DB_Version, "DB_Version"); }

// Takes the hex digits at the start of the text and ignores the rest; without any the result is 0.
// Blanks and tabs are dropped first, wherever they stand: "1 8F g" becomes "18Fg", of which "18F"
// counts, and the loop goes 1, 24, 399.
double hexLeadingNumber(const QString& text)
{
    QString s;
    for (QChar c : text)
        if (c != u' ' && c != u'\t')
            s += c;
    static const QRegularExpression rx(QStringLiteral("^[0-9A-Fa-f]+"));
    const auto m = rx.match(s);
    if (!m.hasMatch())
        return 0;
    // A double, so that a long row of digits cannot overflow an integer here; the range is checked
    // afterwards by toInt32.
    double v = 0;
    for (QChar c : m.captured(0))
        v = v * 16 + QString(c).toInt(nullptr, 16);
    return v;
}

namespace {
// Turns a value outside 32 bits into a failure that names the column. Hex 7FFFFFFF is the largest
// that passes, 80000000 fails.
int32_t toInt32(double v, const char* what)
{
    const auto r = kiv::db::roundToInt32(v);
    if (!r)
        throw DbFailure(QStringLiteral("Overflow: ") + QString::fromLatin1(what));
    return *r;
}
} // namespace

// The text is taken as hex with or without a prefix: "0x100" and "100" both give 256. Upper case
// comes first so that one search finds "0x" and "0X".
int32_t canIdValue(const QString& canId)
{
    QString t = canId.toUpper();
    t.remove(QStringLiteral("0X"));
    return toInt32(hexLeadingNumber(t), "can_id");
}

// Unlike canIdValue, this reads hex only where a prefix says so: "0x10" gives 16, "10" gives 10.
int32_t muxValue(const QString& muxVal)
{
    QString t = muxVal.toUpper();
    if (t.contains(QStringLiteral("0X"))) {
        t.remove(QStringLiteral("0X"));
        return toInt32(hexLeadingNumber(t), "mux_val");
    }
    return toInt32(kiv::db::leadingNumber(t), "mux_val");
}

// Writes the enums as C-like source text with CRLF line ends. On failure text is empty and error
// is set; a count of 0 succeeds with empty text.
bool buildEnumsText(const EnumList& list, int count, QString& text, QString& error)
{
    text.clear();
    if (count < 0 || size_t(count) > list.size()) {
        error = QStringLiteral("Subscript out of range");
        return false;
    }
    const QString crlf = QStringLiteral("\r\n");
    for (int e = 0; e < count; ++e) {
        const ENUM_STR& en = list[size_t(e)];
        text += QStringLiteral("enum ") + en.enum_name + crlf + u'{' + crlf;
        const size_t n = en.member_values.size();
        for (size_t m = 0; m < n; ++m) {
            const int32_t v = en.member_values[m];
            // Takes in both the signed and the unsigned 16-bit range; one value outside it gives
            // up the whole text, not just its enum.
            if (v < -32768 || v > 65535) {
                error = QStringLiteral("Overflow: ") + en.enum_name + QStringLiteral(" value ") + QString::number(v);
                text.clear();
                return false;
            }
            // The upper unsigned half is written as the signed number with the same 16 bits: 65535
            // becomes -1, 32768 becomes -32768, while 32767 stays.
            const int16_t v16 = v > 32767 ? int16_t(v - 65536) : int16_t(v);
            // Left_Align_Text needs this argument; its value is not used here.
            int16_t excess = 0;
            // The values decide how many lines there are. A value without a name gets a line with
            // an empty name.
            const QString name = m < en.member_names.size() ? en.member_names[m] : QString();
            text += QStringLiteral("    ") + Left_Align_Text(name, 30, excess) + QStringLiteral("= ") + QString::number(v16) +
                    (m + 1 < n ? QStringLiteral(",") : QString()) + crlf;
        }
        // The first line end closes the "};" line, the other three leave blank lines before the
        // next enum.
        text += QStringLiteral("};") + crlf + crlf + crlf + crlf;
    }
    return true;
}

} // namespace kiv::projectdb

namespace {

// Whether a CAN database of version v has the column (the column catalogue's versions).
bool canDpHas(double v, const char* table, const char* column)
{
    return kiv::db::hasColumn(kiv::db::DbKind::CanDp, table, column, v);
}
bool dataHas(double v, const char* column) { return canDpHas(v, "DB_DATA", column); }
bool blockHas(double v, const char* column) { return canDpHas(v, "CAN_BLOCK", column); }
bool dpHas(double v, const char* column) { return canDpHas(v, "CAN_DP", column); }
// Here a whole table depends on the version, not just a column.
bool hasGateway(double v) { return kiv::db::hasTable(kiv::db::DbKind::CanDp, "CAN_GATEWAY", v); }

QString trimmed(Recordset& rs, const char* name) { return DB_Field_Trim(field(rs, name)); }
// Yes is -1 and no is 0. An empty field is no; any number except 0 is yes, so 1 and -1 read alike.
int16_t yesNo(Recordset& rs, const char* name)
{
    const QVariant v = field(rs, name);
    return DB_Field_Is_Empty(v) || kiv::db::leadingNumber(v.toString()) == 0 ? int16_t(0) : int16_t(-1);
}
double strictDouble(const QString& text, const char* what)
{
    const auto v = kiv::db::strictNumber(text);
    // While gCANDP_Reload_Lenient is 1, text that is no number counts as 0; otherwise it ends the
    // read with a message showing column and text.
    if (!v && gCANDP_Reload_Lenient == 1)
        return 0;
    if (!v)
        throw DbFailure(QStringLiteral("Type mismatch: ") + QString::fromLatin1(what) + QStringLiteral(" \"") + text + u'"');
    return *v;
}
QString numberText(Recordset& rs, const char* name) { return kiv::helpers::trimBlanks(DB_Field_Number(field(rs, name))); }

} // namespace

int16_t DB_ADO_Read_CAN_DB_DATA_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Read_CAN_DB_DATA_STR");
    // Reset before the first return, so that after a failure the version of an earlier database
    // cannot steer the other reads. The remaining globals keep their values until a row supplies
    // new ones.
    gCANDP_DB_Version = QStringLiteral("0");
    gCANDP_DB_Info.clear();
    if (gDB_Open != 1)
        return 3;
    // A recordset that is not open is no error: the result is 0 and the version stays "0".
    if (!gRS_DB_DATA.isOpen())
        return 0;
    if (gRS_DB_DATA.BOF() && gRS_DB_DATA.EOF_()) {
        kiv::db::showStop(QStringLiteral("No data in table CAN_DB_DATA of CAN_DP.MDB"), proc);
        return 3;
    }
    try {
        need(gRS_DB_DATA.MoveFirst(), gRS_DB_DATA);
        gCANDP_DB_Version = trimmed(gRS_DB_DATA, "DB_Version");
        gCANDP_DB_Info = trimmed(gRS_DB_DATA, "DB_Info");
        gCANDP_Sym_ChangeDate = trimmed(gRS_DB_DATA, "Sym_ChangeDate");
        gCANDP_Sym_CRC = trimmed(gRS_DB_DATA, "Sym_CRC");
        // Works on the global set just above, so DB_Version has to be stored before the version
        // tests.
        const int v = kiv::projectdb::canDpVersion();
        if (dataHas(v, "Enums"))
            gCANDP_Enums = trimmed(gRS_DB_DATA, "Enums");
        if (dataHas(v, "Enum_Read_Active"))
            gCANDP_Enum_Read_Active =
                kiv::projectdb::strictInt16Of(numberText(gRS_DB_DATA, "Enum_Read_Active"), "Enum_Read_Active") != 0 ? 1 : 0;
        return 0;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}

int16_t DB_ADO_Read_CAN_BLOCK_STR()
{
    // Cleared before the checks, so that a failed call leaves no old blocks for the lookup in the
    // CAN_DP read.
    gCAN_Block_Count = 0;
    if (gDB_Open != 1)
        return 3;
    int v = 0;
    try {
        v = kiv::projectdb::canDpVersion();
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(QStringLiteral("DB_ADO_Read_CAN_BLOCK_STR"), f.error.text);
        return 3;
    }
    return kiv::projectdb::readRows<CAN_BLOCK_STR>(
        QStringLiteral("DB_ADO_Read_CAN_BLOCK_STR"), gRS_CAN_BLOCK, gCAN_Block, gCAN_Block_Count,
        [v](Recordset& rs, CAN_BLOCK_STR& b) {
            b.name = trimmed(rs, "name");
            b.can_id = trimmed(rs, "can_id");
            b.can_id_extended = trimmed(rs, "can_id_extended");
            b.send_Period_ms_max = trimmed(rs, "send_Period_ms_max");
            b.send_Period_ms_min = trimmed(rs, "send_Period_ms_min");
            b.data_length = trimmed(rs, "data_length");
            b.send = trimmed(rs, "send");
            // Out of range, a can_id ends the read, whereas a send value on the next line just
            // becomes 0.
            b.can_id_num = kiv::projectdb::canIdValue(b.can_id);
            b.send_num = kiv::db::roundToInt32(kiv::db::leadingNumber(b.send)).value_or(0);
            // Whether can_id_mask exists is judged by the number of fields, not by the catalogue.
            // The save uses the same test, so the two have to change together.
            if (rs.fieldCount() > 8) {
                b.can_id_mask = trimmed(rs, "can_id_mask");
                if (b.can_id_mask.isEmpty())
                    b.can_id_mask = QStringLiteral("0");
            }
            // Files without these columns get bus "0" and gateway "NONE".
            b.can_bus = blockHas(v, "can_bus") ? trimmed(rs, "can_bus") : QStringLiteral("0");
            b.can_bus_gw = blockHas(v, "can_bus_gw") ? trimmed(rs, "can_bus_gw") : QStringLiteral("NONE");
            b.hide = blockHas(v, "hide") ? yesNo(rs, "hide") : int16_t(0);
            // One test covers the three mux columns. Without them the texts are "0" and muxValue
            // is not needed.
            if (blockHas(v, "mux_start")) {
                b.mux_start = trimmed(rs, "mux_start");
                b.mux_length = trimmed(rs, "mux_length");
                b.mux_val = trimmed(rs, "mux_val");
                b.mux_val_num = kiv::projectdb::muxValue(b.mux_val);
            } else {
                b.mux_start = b.mux_length = b.mux_val = QStringLiteral("0");
                b.mux_val_num = 0;
            }
        });
}

// Needs gCAN_Block from this database: with blocks missing or of another file, block_index would
// be wrong.
int16_t DB_ADO_Read_CAN_DP_STR()
{
    if (gDB_Open != 1)
        return 3;
    int v = 0;
    try {
        v = kiv::projectdb::canDpVersion();
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(QStringLiteral("DB_ADO_Read_CAN_DP_STR"), f.error.text);
        return 3;
    }
    return kiv::projectdb::readRows<CAN_DP_STR>(
        QStringLiteral("DB_ADO_Read_CAN_DP_STR"), gRS_CAN_DP, gCAN_DP, gCAN_DP_Count, [v](Recordset& rs, CAN_DP_STR& d) {
            d.variable_Name = trimmed(rs, "variable_Name");
            d.CAN_Block_Name = trimmed(rs, "CAN_Block_Name");
            d.bit_start = trimmed(rs, "bit_start");
            d.bit_length = trimmed(rs, "bit_length");
            d.datatype = trimmed(rs, "datatype");
            d.eeprom_init_id = trimmed(rs, "eeprom_init_id");
            // An exact comparison; "signed" in lower case counts as unsigned.
            d.is_signed = d.datatype == QLatin1String("SIGNED") ? 1 : 0;
            // "unit" stands for factor, offset, output_format and enum too. Without them, factor 1
            // and offset 0 leave a value unscaled.
            if (dpHas(v, "unit")) {
                d.unit = trimmed(rs, "unit");
                d.factor = strictDouble(trimmed(rs, "factor"), "factor");
                d.offset = strictDouble(trimmed(rs, "offset"), "offset");
                d.output_format = trimmed(rs, "output_format");
                d.enum_ = trimmed(rs, "enum");
            } else {
                d.unit.clear();
                d.factor = 1;
                d.offset = 0;
                d.output_format = QStringLiteral("DEZ");
                d.enum_.clear();
            }
            if (dpHas(v, "decimal_point")) {
                const QString dp = numberText(rs, "decimal_point");
                // The same leniency as in strictDouble, for a 16-bit number: bad text becomes 0 or
                // ends the read.
                d.decimal_point = gCANDP_Reload_Lenient == 1 && !kiv::db::strictInt16(dp)
                                      ? int16_t(0)
                                      : kiv::projectdb::strictInt16Of(dp, "decimal_point");
                d.default_value = strictDouble(numberText(rs, "default_value"), "default_value");
            } else {
                d.decimal_point = 0;
                d.default_value = 0;
            }
            if (dpHas(v, "dataformat")) {
                const double df = strictDouble(numberText(rs, "dataformat"), "dataformat");
                // A number too large for 32 bits becomes 0 here, unlike default_value below, where
                // it fails.
                d.dataformat = kiv::db::roundToInt32(df).value_or(0);
            } else {
                d.dataformat = 0;
            }
            d.hide = dpHas(v, "hide") ? yesNo(rs, "hide") : int16_t(0);
            // default_num and default_text both come from the rounded value, so a default_value of
            // 2.6 gives 3 and "3", while the member itself keeps 2.6.
            const auto dn = kiv::db::roundToInt32(d.default_value);
            if (!dn)
                throw DbFailure(QStringLiteral("Overflow: default_value"));
            d.default_num = *dn;
            d.default_text = QString::number(d.default_num);
            // Stays -1 if no block has this name. Names must match exactly, and of several equal
            // ones the first wins.
            d.block_index = -1;
            for (int j = 0; j < gCAN_Block_Count && size_t(j) < gCAN_Block.size(); ++j)
                if (gCAN_Block[size_t(j)].name == d.CAN_Block_Name) {
                    d.block_index = int16_t(j);
                    break;
                }
        });
}

int16_t DB_ADO_Read_CAN_GATEWAY_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Read_CAN_GATEWAY_STR");
    if (gDB_Open != 1)
        return 3;
    try {
        // A version without the table has no gateways, which is a success; the count is cleared so
        // that those of an earlier database do not remain.
        if (!hasGateway(kiv::projectdb::canDpVersion())) {
            gCAN_Gateway_Count = 0;
            return 0;
        }
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
    return kiv::projectdb::readRows<CAN_GATEWAY_STR>(proc, gRS_CAN_GATEWAY, gCAN_Gateway, gCAN_Gateway_Count,
                                                     [](Recordset& rs, CAN_GATEWAY_STR& g) {
                                                         g.input_bus_id = trimmed(rs, "input_bus_id");
                                                         g.output_bus_id = trimmed(rs, "output_bus_id");
                                                     });
}

namespace {
// The 0 returned on failure is no usable version, so callers have to look at ok first. The error
// has been reported by then, and they just return 3.
int versionOrReport(const QString& proc, bool& ok)
{
    try {
        ok = true;
        return kiv::projectdb::canDpVersion();
    } catch (const DbFailure& f) {
        ok = false;
        kiv::db::reportProcedureError(proc, f.error.text);
        return 0;
    }
}
} // namespace

// can_id_num, send_num and mux_val_num are not written. They are derived from the texts on
// reading, so a change has to be made in can_id, send or mux_val to last.
int16_t DB_ADO_save_CAN_BLOCK_STR()
{
    const QString proc = QStringLiteral("DB_ADO_save_CAN_BLOCK_STR");
    if (gDB_Open != 1)
        return 3;
    bool ok = false;
    const int v = versionOrReport(proc, ok);
    if (!ok)
        return 3;
    return kiv::projectdb::saveRows<CAN_BLOCK_STR>(
        proc, gConn_CANDP, gRS_CAN_BLOCK, gCAN_Block, gCAN_Block_Count, [v](Recordset& rs, CAN_BLOCK_STR& b) {
            setField(rs, "Name", b.name);
            setField(rs, "can_id", b.can_id);
            setField(rs, "can_id_extended", b.can_id_extended);
            setField(rs, "send_Period_ms_max", b.send_Period_ms_max);
            setField(rs, "send_Period_ms_min", b.send_Period_ms_min);
            setField(rs, "data_length", b.data_length);
            setField(rs, "send", b.send);
            if (rs.fieldCount() > 8)
                setField(rs, "can_id_mask", b.can_id_mask);
            if (blockHas(v, "can_bus"))
                setField(rs, "can_bus", b.can_bus);
            if (blockHas(v, "can_bus_gw"))
                setField(rs, "can_bus_gw", b.can_bus_gw);
            if (blockHas(v, "hide"))
                setField(rs, "hide", b.hide != 0 ? -1 : 0);
            if (blockHas(v, "mux_start")) {
                setField(rs, "mux_start", b.mux_start);
                setField(rs, "mux_length", b.mux_length);
                setField(rs, "mux_val", b.mux_val);
            }
        });
}

int16_t DB_ADO_Save_CAN_DP()
{
    const QString proc = QStringLiteral("DB_ADO_Save_CAN_DP");
    if (gDB_Open != 1)
        return 3;
    bool ok = false;
    const int v = versionOrReport(proc, ok);
    if (!ok)
        return 3;
    const int16_t s = kiv::projectdb::saveRows<CAN_DP_STR>(
        proc, gConn_CANDP, gRS_CAN_DP, gCAN_DP, gCAN_DP_Count, [v](Recordset& rs, CAN_DP_STR& d) {
            setField(rs, "variable_Name", d.variable_Name);
            // A data point without a block is stored under a fixed name; the row handed in is
            // changed as well, not only the field.
            if (kiv::helpers::trimBlanks(d.CAN_Block_Name).isEmpty())
                d.CAN_Block_Name = QStringLiteral("NOT_DEFINED");
            setField(rs, "CAN_Block_Name", d.CAN_Block_Name);
            setField(rs, "bit_start", d.bit_start);
            setField(rs, "bit_length", d.bit_length);
            setField(rs, "datatype", d.datatype);
            setField(rs, "eeprom_init_id", d.eeprom_init_id);
            if (dpHas(v, "unit")) {
                setField(rs, "unit", d.unit);
                setField(rs, "factor", d.factor);
                setField(rs, "offset", d.offset);
                // Other formats are not written, among them "DEZ", which the read sets for files
                // without the column.
                if (d.output_format == QLatin1String("HEX") || d.output_format == QLatin1String("DEC"))
                    setField(rs, "output_format", d.output_format);
                setField(rs, "enum", d.enum_);
            }
            if (dpHas(v, "decimal_point")) {
                setField(rs, "decimal_point", int(d.decimal_point));
                setField(rs, "default_value", d.default_value);
            }
            if (dpHas(v, "dataformat"))
                setField(rs, "dataformat", int(d.dataformat));
            if (dpHas(v, "hide"))
                setField(rs, "hide", d.hide != 0 ? -1 : 0);
        });
    // After a successful save the count follows the rows the recordset now has; after a failure it
    // stays as it was.
    if (s == 0)
        gCAN_DP_Count = int16_t(gRS_CAN_DP.RecordCount());
    return s;
}

int16_t DB_ADO_Save_CAN_GATEWAY_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Save_CAN_GATEWAY_STR");
    if (gDB_Open != 1)
        return 3;
    bool ok = false;
    const int v = versionOrReport(proc, ok);
    if (!ok)
        return 3;
    // Nothing can be stored in a version without the table, and that counts as success, even if
    // gateways are in memory.
    if (!hasGateway(v))
        return 0;
    return kiv::projectdb::saveRows<CAN_GATEWAY_STR>(proc, gConn_CANDP, gRS_CAN_GATEWAY, gCAN_Gateway, gCAN_Gateway_Count,
                                                     [](Recordset& rs, CAN_GATEWAY_STR& g) {
                                                         setField(rs, "input_bus_id", g.input_bus_id);
                                                         setField(rs, "output_bus_id", g.output_bus_id);
                                                     });
}

// Changes the first row of DB_DATA in place instead of replacing rows through saveRows. The fields
// are set one after another and go out with a single Update inside the transaction.
int16_t DB_ADO_Save_CAN_DB_DATA_STR()
{
    const QString proc = QStringLiteral("DB_ADO_Save_CAN_DB_DATA_STR");
    if (gDB_Open != 1)
        return 3;
    // Read tolerantly, so a version text without a leading number counts as 0 and ends in the
    // quiet return below, not in a failure.
    const double lenient = kiv::db::leadingNumber(gCANDP_DB_Version);
    if (lenient < 2)
        return 0;
    try {
        kiv::projectdb::needOpen(gRS_DB_DATA);
        kiv::db::TransactionScope tx(gConn_CANDP);
        if (!tx.ok())
            throw DbFailure(gConn_CANDP.lastError());
        need(gRS_DB_DATA.MoveFirst(), gRS_DB_DATA);
        // An empty date leaves the stored one alone.
        if (!gCANDP_Sym_ChangeDate.isEmpty())
            setField(gRS_DB_DATA, "Sym_ChangeDate", gCANDP_Sym_ChangeDate);
        // From version 4 on, the enum text is built anew from gEnum_List, so gCANDP_Enums as read
        // before is replaced and not written back.
        if (lenient >= 4) {
            QString text, error;
            if (!kiv::projectdb::buildEnumsText(gEnum_List, gEnum_List_Count, text, error)) {
                // Sym_ChangeDate may already be set in the row, so the recordset is reopened
                // before leaving.
                gRS_DB_DATA.reopen();
                throw DbFailure(error);
            }
            gCANDP_Enums = text;
            setField(gRS_DB_DATA, "Enums", gCANDP_Enums);
        }
        // The strict version is asked for only here; text that passed the tolerant test above can
        // still throw.
        if (dataHas(kiv::projectdb::canDpVersion(), "Enum_Read_Active"))
            setField(gRS_DB_DATA, "Enum_Read_Active", int(gCANDP_Enum_Read_Active));
        if (!gRS_DB_DATA.Update()) {
            // Taken before reopen(), which could otherwise replace the error to be reported.
            const kiv::db::DbError e = gRS_DB_DATA.lastError();
            gRS_DB_DATA.reopen();
            throw DbFailure(e);
        }
        if (!tx.commit())
            throw DbFailure(gConn_CANDP.lastError());
        return 0;
    } catch (const DbFailure& f) {
        kiv::db::reportProcedureError(proc, f.error.text);
        return 3;
    }
}
