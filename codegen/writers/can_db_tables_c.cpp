/*
 * Writes the C source that holds the CAN database as constant arrays: datapoints, blocks and, for
 * multi-bus projects, buses and gateway routes. canDbTablesCText validates the version, the names
 * and the hardware mask first, then lets one helper per table append its lines to the same list.
 * Rows follow the order of the input vectors, and the header's enumerations are built from the
 * same vectors, so an enumerator is the index of its row. Single-bus projects get can1_ tables
 * plus pointer arrays in place of the bus and gateway tables. A non-empty error in the result
 * voids the lines gathered so far.
 */
#include "codegen/writers/can_db_tables_text.h"

#include "codegen/writers/table_names.h"

#include "projectdb/left_align_text.h"
#include "projectdb/dbaccess/db_fields.h"

#include <cmath>

namespace kiv::codegen {

namespace {

// Picks the smallest integer type that holds n bits: 8 gives a byte type, 9 to 16 the INT types,
// anything longer the LONG types. A signed length of 12 therefore becomes SINT.
QString dpType(double n, bool isSigned)
{
    if (n <= 8)
        return isSigned ? QStringLiteral("SBYTE") : QStringLiteral("UBYTE");
    if (n <= 16)
        return isSigned ? QStringLiteral("SINT") : QStringLiteral("UINT");
    return isSigned ? QStringLiteral("SLONG") : QStringLiteral("ULONG");
}

// Returns false with error set when a bit length is no number. Lines already appended stay in out,
// so the caller has to pass the error on and not use them.
bool appendDataPoints(QStringList& out, const CodegenInput& in, QString& error)
{
    // In a single-bus project the name without the 1 belongs to the pointer array that
    // canDbTablesCText writes after this table, so the two must differ.
    const QString name = in.multiBus() ? QStringLiteral("can_datenpunkt_db_const") : QStringLiteral("can1_datenpunkt_db_const");
    const QString head = QStringLiteral(" volatile const can_datenpunkt_db_const_typ ") + name + QStringLiteral("[CAN_DP_MAX+1]");
    const QString tail = QStringLiteral(" // Array can1_....  with the dp of one CAN interface");
    // C before C23 allows no empty initialiser list, so the array is only declared. CAN_DP_MAX is
    // 0 in this case, which leaves one zeroed element.
    if (in.dataPoints.empty()) {
        out << head + QStringLiteral(" ;") + tail;
        return true;
    }
    // From feature level 5 the fifth column holds the data format, below that the EEPROM init
    // variable. Headings and rows must switch on the same flag or the columns are mislabelled.
    const bool f5 = in.featureLevel >= 5;
    out << head + QStringLiteral(" = {") + tail;
    const QString rule = QStringLiteral(" //") + repeated(u'-', 113);
    out << QStringLiteral(" //") + cell(QStringLiteral("CAN block index ")) + cell(QStringLiteral(" Pos bit0")) +
               cell(QStringLiteral("Length,")) + cell(QStringLiteral("Data type")) +
               (f5 ? cell(QStringLiteral("Data format")) : cell(QStringLiteral("EEPROM init variable"))) +
               cell(QStringLiteral("LineNr: datapoint-ID"));
    out << rule;
    out << QStringLiteral(" //") + cell(QStringLiteral("(16 Bit) ")) + cell(QStringLiteral("(0-63)")) +
               cell(QStringLiteral("(1-32)")) + QString(22, u' ') +
               (f5 ? cell(QStringLiteral("(0=Intel, 1=Motorola)")) : QString());
    out << rule;
    for (const CAN_DP_STR& dp : in.dataPoints) {
        // The number is needed only to choose the data type; the row itself prints the original
        // text of bit_length.
        const auto n = kiv::db::strictNumber(dp.bit_length);
        if (!n) {
            error = QStringLiteral("Type mismatch: bit_length \"") + dp.bit_length + QStringLiteral("\" of ") + dp.variable_Name;
            return false;
        }
        // A block name too long for its cell takes the excess from the next one: with ov at 3, the
        // start bit gets 19 characters instead of 22, and the later columns stay aligned.
        int16_t ov = 0;
        QString row = QStringLiteral("{  ") + Left_Align_Text(dp.CAN_Block_Name, 22, ov);
        int16_t ignored = 0;
        row += Left_Align_Text(QStringLiteral(",") + dp.bit_start, int16_t(22 - ov), ignored);
        row += ccell(dp.bit_length) + ccell(dpType(*n, dp.datatype == QStringLiteral("SIGNED")));
        row += f5 ? ccell(QString::number(dp.dataformat)) : ccell(dp.eeprom_init_id);
        // The row is closed before the comment starts, so the datapoint name is only a reading aid
        // in the C file. The comma after the last row is legal in an initialiser.
        row += QStringLiteral("},  //") + cell(dp.variable_Name);
        out << row;
    }
    out << QStringLiteral("};");
    return true;
}

// Writes one row per block, with a column set that grows with the project: the bus column needs
// multi-bus, the gateway column also library version 25, and the three mux columns version 32. The
// flags b, g and m steer headings and rows alike, so a new column has to be added to both.
void appendBlocks(QStringList& out, const CodegenInput& in, double v)
{
    const bool b = in.multiBus();
    const bool g = b && in.libVersion >= 25;
    const bool m = b && in.libVersion >= 32;
    // Number of columns, used for the length of the rule: 7 basic ones, 8 with the bus, 9 with the
    // gateway, 12 with the mux fields. The full set gives 22 * 12 = 264 dashes.
    const int k = !b ? 7 : (in.libVersion < 25 ? 8 : (in.libVersion < 32 ? 9 : 12));
    const QString name = b ? QStringLiteral("can_block_db_const") : QStringLiteral("can1_block_db_const");
    const QString head = QStringLiteral(" volatile const can_block_db_const_typ ") + name + QStringLiteral("[CAN_BLOCK_MAX+1]");
    const QString tail = QStringLiteral(" // Array can1_....  with the CAN blocks of one CAN interface");
    if (in.blocks.empty()) {
        out << head + QStringLiteral(" ;") + tail;
        return;
    }
    out << head + QStringLiteral(" = {") + tail;
    const QString rule = QStringLiteral(" //") + repeated(u'-', 22 * k);
    QString h1 = QStringLiteral(" //"), h2 = QStringLiteral(" //");
    // Extends both heading lines together, so that the unit in h2 stays under its title in h1 even
    // when a column is left out.
    auto col = [&](bool present, const char* a, const char* c) {
        if (present) {
            h1 += cell(QString::fromUtf8(a));
            h2 += cell(QString::fromUtf8(c));
        }
    };
    col(b, "CAN bus index ", "(8 Bit) ");
    col(true, "CAN-ID ", "(32 Bit) ");
    col(true, "EXT-ID", "(0,1)");
    col(true, "Max,", "(32 Bit)");
    col(true, "Min", "(32 Bit)");
    col(true, "Msg-Len DLC", "(0-8)");
    col(true, "TX Flag", "(0,1)");
    col(g, "CAN bus gw", "(NONE,CAN_BUS_x)");
    col(true, "CAN-ID-Mask", "(29bit)");
    col(m, "Mux start", "0-62");
    col(m, "Mux length", "0-8");
    col(m, "Mux val", "0-255");
    out << h1 << rule << h2 << rule;
    for (const CAN_BLOCK_STR& blk : in.blocks) {
        QString row = QStringLiteral("{  ");
        // Databases before version 2 put all blocks on CAN_BUS_0, whatever the block's own bus
        // field says.
        if (b)
            row += cell(v < 2 ? QStringLiteral("CAN_BUS_0") : blk.can_bus);
        // The first cell of a row carries no leading comma. That is the bus when there is a bus
        // column, otherwise the CAN-ID.
        row += b ? ccell(blk.can_id) : cell(blk.can_id);
        row += ccell(blk.can_id_extended) + ccell(blk.send_Period_ms_max) + ccell(blk.send_Period_ms_min) +
               ccell(blk.data_length) + ccell(blk.send);
        if (g)
            row += ccell(blk.can_bus_gw);
        // An empty mask must become 0, since two commas in a row would not compile in C.
        row += ccell(blk.can_id_mask.isEmpty() ? QStringLiteral("0") : blk.can_id_mask);
        if (m)
            row += ccell(blk.mux_start) + ccell(blk.mux_length) + ccell(blk.mux_val);
        row += QStringLiteral("} ,  //") + cell(blk.name);
        out << row;
    }
    out << QStringLiteral("};");
}

// Called for multi-bus projects only. Bit i of hwMask says whether the module of row i is active:
// a mask of 5, binary 101, gives TRUE, FALSE, TRUE for the first three rows.
void appendBuses(QStringList& out, const CodegenInput& in, double v, int64_t hwMask)
{
    out << QStringLiteral(" volatile const can_bus_db_const_typ can_bus_db_const[CAN_BUS_MAX+1] = ") << QStringLiteral("{");
    out << QStringLiteral(" //") + QString(77, u' ') + QStringLiteral("Manual setting of segment / jumper-with register");
    out << QStringLiteral(" //") + cell(QStringLiteral("HW CAN-Modul ")) + cell(QStringLiteral("HW CAN-Modul active")) +
               cell(QStringLiteral("CAN Baudrate")) + cell(QStringLiteral("Gateway Input")) +
               cell(QStringLiteral("{   Name Str.")) + cell(QStringLiteral("SJ")) + cell(QStringLiteral("Prescaler")) +
               cell(QStringLiteral("T_SEG1")) + cell(QStringLiteral("T_SEG2")) + cell(QStringLiteral("CLK_SRC   }"));
    const QString rule = QStringLiteral(" //") + repeated(u'-', 220);
    out << rule;
    QString h2 = QStringLiteral(" //");
    // Four plain cells, the name cell and five timing cells match the ten titles above, and ten
    // cells of 22 characters make up the 220 dashes of the rule.
    for (int i = 0; i < 4; ++i)
        h2 += cell(QStringLiteral("(8 Bit)"));
    h2 += cell(QStringLiteral("{   (10 Byte)"));
    for (int i = 0; i < 5; ++i)
        h2 += cell(QStringLiteral("(8 Bit)"));
    out << h2 << rule;
    for (size_t i = 0; i < in.buses.size(); ++i) {
        const CAN_BAUDRATE_STR& r = in.buses[i];
        // The bound keeps the shift within the width of int64_t, as shifting by 64 or more is
        // undefined. The mask has at most 31 bits, so rows from index 31 on are FALSE.
        const bool present = i < 63 && ((hwMask >> i) & 1) != 0;
        QString row = QStringLiteral("{  ") + cell(v < 2 ? QStringLiteral("0") : r.can_bus_id);
        row += cell(present ? QStringLiteral(",TRUE") : QStringLiteral(",FALSE"));
        // The same constant stands in each row; the row's own rate is given by the name and timing
        // values in the nested braces.
        row += cell(QStringLiteral(",BIOS_CAN_EXT_BAUDRATE"));
        row += cell(r.gw_input != 0 ? QStringLiteral(",IS_GW_INPUT") : QStringLiteral(",IS_NO_GW_INPUT"));
        // Opens the nested structure that the clock source cell closes together with the row, so
        // the cells in between must stay inside this pair.
        row += cell(QStringLiteral(",{   \"") + r.Baudrate + QStringLiteral("\""));
        row += ccell(QString::number(r.Jump_Width)) + ccell(QString::number(r.Prescaler)) +
               ccell(QString::number(r.Time_Segment1)) + ccell(QString::number(r.Time_Segment2));
        row += cell(QStringLiteral(",") + QString::number(r.Clock_Source) + QStringLiteral("  }  },"));
        out << row;
    }
    out << QStringLiteral("};");
}

// Without routes, or before version 2, the array is declared with no initialiser. The header then
// sets CAN_GATEWAY_DB_MAX to 0, which leaves a single zeroed element.
void appendGateways(QStringList& out, const CodegenInput& in, double v)
{
    if (v >= 2 && !in.routes.empty()) {
        out << QStringLiteral(" volatile const can_gateway_db_const_typ can_gateway_db_const[CAN_GATEWAY_DB_MAX+1] = ")
            << QStringLiteral("{");
        const QString rule = QStringLiteral(" //") + repeated(u'-', 44);
        out << QStringLiteral(" //") + cell(QStringLiteral("Input Bus ID ")) + cell(QStringLiteral("Output Bus ID")) << rule
            << QStringLiteral(" //") + cell(QStringLiteral("(8 Bit)")) + cell(QStringLiteral("(8 Bit)")) << rule;
        for (const CAN_GATEWAY_STR& r : in.routes)
            out << QStringLiteral("{  ") + cell(r.input_bus_id) + ccell(r.output_bus_id) + QStringLiteral("},");
        out << QStringLiteral("};");
    } else {
        out << QStringLiteral(" volatile const can_gateway_db_const_typ can_gateway_db_const[CAN_GATEWAY_DB_MAX+1]; ");
    }
}

} // namespace

// The checks come before the first line is written, except for the bit lengths, which are read
// along with their rows. NameGate::Skip drops only the test for unusable names; a repeated name is
// refused in either mode.
GeneratedText canDbTablesCText(const CodegenInput& in, NameGate gate)
{
    GeneratedText t;
    QStringList& out = t.lines;
    const auto v = kiv::db::strictNumber(in.canDbVersion);
    if (!v) {
        t.error = QStringLiteral("Type mismatch: CAN database version \"") + in.canDbVersion + QStringLiteral("\"");
        return t;
    }
    // The rows are indexed by the header's enumerations, which cannot hold a name twice.
    if (refuseRepeatedName(canEnumerators(in), t))
        return t;
    if (gate == NameGate::Refuse && refuseUnusableName(canUserNames(in), tableOwnNames(in), t))
        return t;
    int64_t hwMask = 0;
    // The mask matters only for the bus table, so a single-bus project is not refused because of
    // it.
    if (in.multiBus()) {
        const auto mask = kiv::db::strictNumber(in.hw.HW_CAN_Mask);
        // Testing for a missing value first makes the dereferences valid. The rest admits whole
        // numbers from 0 to 2147483647, so the later cast to int64_t loses nothing; 2.5 or -1 is
        // refused.
        if (!mask || *mask != std::floor(*mask) || *mask < 0 || *mask > 2147483647.0) {
            t.error = QStringLiteral("Type mismatch: HW_CAN_Mask \"") + in.hw.HW_CAN_Mask + QStringLiteral("\"");
            return t;
        }
        hwMask = int64_t(*mask);
    }
    appendSourceHead(out, QStringLiteral("can_db_tables.c"), {QStringLiteral("*   \\brief    CAN bus database")}, in.date);
    appendEmpty(out, 2);
    out << QStringLiteral("#include \"can_db_tables.h\" ");
    out << (in.multiBus() ? QStringLiteral("#include \"can_db_tables_data.h\" ") : QStringLiteral("#include \"can_db.h\" "));
    appendEmpty(out, 3);
    appendDocBlock(out, QStringLiteral("can_tables"), QStringLiteral("Table of all CAN datapoints"),
                   {QStringLiteral("Every line defines a datapoint within a CAN block."),
                    QStringLiteral("Every datapoint is assigned to a CAN block ID"),
                    QStringLiteral("#can_block_id, the order of the IDs has to be the same as"),
                    QStringLiteral("the CAN block table #can_block_db_const."),
                    QStringLiteral("The table contains bit position, bit length and datatype."),
                    QStringLiteral("The datapoints are used with #can_db_set_value() or #can_db_get_value()."),
                    QStringLiteral("As parameter use the name from the list #can_dp_id verwendet,"),
                    QStringLiteral("the order has to be the same as in this table.")});
    if (!appendDataPoints(out, in, t.error))
        return t;
    appendEmpty(out, 1);
    const QString pointerText = QStringLiteral("// Pointer array to datapoint_db arrays per CAN interface");
    // Gives the single-bus table the same outer name as in a multi-bus project, but as an array of
    // pointers with one entry for interface 1.
    if (!in.multiBus()) {
        const QString dash = QStringLiteral("//") + repeated(u'-', 104);
        out << dash << pointerText << dash
            << QStringLiteral("volatile const can_datenpunkt_db_const_typ *can_datenpunkt_db_const[CAN_BUS_MAX+1] =")
            << QStringLiteral("{") << QString(21, u' ') + QStringLiteral("can1_datenpunkt_db_const ,  // can1_....  CAN interface 1")
            << QStringLiteral("};");
    }
    appendEmpty(out, 2);
    appendDocBlock(out, QStringLiteral("can_tables"), QStringLiteral("Table of all CAN blocks"),
                   {QStringLiteral("Every line defines a CAN block and sets the CAN-ID,"),
                    QStringLiteral("the minimal and maximal time between to messages for sending,"),
                    QStringLiteral("the length of a message and the direction (0=Rx, 1=Tx)."),
                    QStringLiteral("The CAN-IDs must be defined in can_db.h."),
                    QStringLiteral("Every CAN block is assigned to a ID, the order has to be"),
                    QStringLiteral("the same as in this table.")});
    appendBlocks(out, in, *v);
    appendEmpty(out, 2);
    if (!in.multiBus()) {
        const QString dash = QStringLiteral("//") + repeated(u'-', 92);
        out << dash << pointerText << dash
            << QStringLiteral("volatile const can_block_db_const_typ *can_block_db_const[CAN_BUS_MAX+1] =")
            << QStringLiteral("{")
            << QString(33, u' ') + QStringLiteral("can1_block_db_const,      // Array can1_....  CAN interface 1")
            << QStringLiteral("};");
    } else {
        // The gateway table follows the buses and is likewise limited to multi-bus projects.
        appendBuses(out, in, *v, hwMask);
        appendEmpty(out, 3);
        appendGateways(out, in, *v);
    }
    appendEmpty(out, 4);
    return t;
}

} // namespace kiv::codegen
