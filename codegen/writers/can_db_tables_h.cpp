/*
 * Writes the header that belongs to the CAN tables: baud rate defines, receive filter settings and
 * the enumerations that index the table rows. canDbTablesHText first refuses bad versions and
 * names, then emits the sections in order. For the filters, collectIds gathers the receive
 * identifiers of one bus, Calculate_The_Masks turns them into codes and masks, and the result is
 * printed as hex defines. Errors end the run through GeneratedText::error, while problems that
 * still allow a file are queued as boxes. canEnumerators and canUserNames list the names that both
 * table writers check before they produce anything.
 */
#include "codegen/writers/can_db_tables_text.h"

#include "codegen/writers/can_filters.h"
#include "codegen/writers/table_names.h"
#include "projectdb/left_align_text.h"
#include "projectdb/dbaccess/db_fields.h"
#include "shell/helpers/text_trim.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <cmath>

namespace kiv::codegen {

namespace {

// Indexed by FilterResult::setting. Settings 1 and 2 share a name because both use 11-bit masks;
// they differ in the define CAN_4_FILTERS_ACTIVE, which only setting 2 switches on.
const char* const kSettingNames[] = {"BIOS_CAN_ID_ALL_CLOSED", "BIOS_CAN_ID_NORM_A_AND_B", "BIOS_CAN_ID_NORM_A_AND_B",
                                     "BIOS_CAN_ID_EXT_A_AND_B", "BIOS_CAN_ID_NORM_A_EXT_B", ""};

// Values outside 0 to 5 fall back to the last entry, so the array is never read out of bounds.
QString settingName(int16_t s) { return QString::fromLatin1(kSettingNames[(s >= 0 && s <= 5) ? s : 5]); }

QString hex(uint32_t v, int w) { return Hex8(QString::number(v, 16).toUpper(), int16_t(w)); }

QString la(const QString& x, int w)
{
    int16_t ov = 0;
    return Left_Align_Text(x, int16_t(w), ov);
}

// A text that cannot be read does not stop the generation. It queues a box for the user, and the
// value handed back by eliminate0xValue is used all the same.
uint32_t readHex(const QString& text, GeneratedText& t)
{
    bool ok = true;
    const uint32_t v = eliminate0xValue(text, ok);
    if (!ok)
        t.boxes.push_back({LNG_Get_Text(2174) + text, QStringLiteral("eliminate_0x")});
    return v;
}

// The receive identifiers of bus b (every bus when single-bus); false on a kind that is no number.
bool collectIds(const CodegenInput& in, int b, FilterIds& ids, GeneratedText& t)
{
    // Receive filters concern incoming messages only, so blocks whose send field starts with a
    // number other than 0 are passed over.
    for (const CAN_BLOCK_STR& blk : in.blocks) {
        if (kiv::db::leadingNumber(blk.send) != 0)
            continue;
        if (in.multiBus()) {
            // The bus is recognised by the last character of its name: CAN_BUS_2 yields 2 and is
            // taken when b is 2. This relies on bus numbers of a single digit, which holds for the
            // enumeration with CAN_BUS_0 to CAN_BUS_4.
            const QString last = blk.can_bus.isEmpty() ? QString() : blk.can_bus.right(1);
            if (kiv::db::leadingNumber(last) != double(b))
                continue;
        }
        // Reached only for receive blocks of the bus in question, so a bad value in another block
        // does not raise the error in this pass.
        const auto ext = kiv::db::strictNumber(blk.can_id_extended);
        if (!ext) {
            t.error = QStringLiteral("Type mismatch: can_id_extended \"") + blk.can_id_extended + QStringLiteral("\" of ") +
                      blk.name;
            return false;
        }
        // Index 1 collects the extended identifiers, index 0 the rest; only the exact value 1
        // counts as extended.
        const size_t kind = *ext == 1 ? 1 : 0;
        const uint32_t mask = readHex(blk.can_id_mask, t);
        // The signed comparison sends a mask of 0, or one with bit 31 set, to the plain list. So
        // 0x7F0 is stored with its identifier, while for 0xFFFFFFFF, which reads as -1, the
        // identifier is stored alone.
        if (int32_t(mask) > 0)
            ids.masked[kind].push_back({readHex(blk.can_id, t), mask});
        else
            ids.plain[kind].push_back(readHex(blk.can_id, t));
    }
    return true;
}

// Used for single-bus projects. wA and wB are the hex digits for filters A and B. The generated
// text opens two nested conditionals, and the two endif lines at the end close them in turn.
void appendUserSettings(QStringList& out, const FilterResult& r, int wA, int wB)
{
    const QString i4(4, u' '), i8(8, u' ');
    out << QStringLiteral("// Activate the user-defined filter settings:") << QStringLiteral("#define CAN_USER_SETTINGS_ACTIVE")
        << QString() << QStringLiteral("#ifdef CAN_USER_SETTINGS_ACTIVE") << QString();
    out << i4 + QStringLiteral("// Settings of CAN filters and masks:")
        << i4 + QStringLiteral("#define CAN_FILTER_SETTING ") + settingName(r.setting) << i4 + QStringLiteral("// Possibilities:")
        << i4 + QStringLiteral("// BIOS_CAN_ID_NORM_A_AND_B  // Both masks 11bit")
        << i4 + QStringLiteral("// BIOS_CAN_ID_NORM_A_EXT_B  // One mask 11bit, the other 29bit")
        << i4 + QStringLiteral("// BIOS_CAN_ID_EXT_A_AND_B   // Both masks 29bit")
        << i4 + QStringLiteral("// BIOS_CAN_ID_ALL_CLOSED    // All filters closed")
        << i4 + QStringLiteral("// BIOS_CAN_ID_ALL_OPEN      // All filters open") << QString() << QString();
    out << i4 + QStringLiteral("// Filter A") << i4 + QStringLiteral("#define CAN_FILTER_A   0x") + hex(r.code[0], wA)
        << i4 + QStringLiteral("#define CAN_MASK_A     0x") + hex(r.mask[0], wA) << QString();
    out << i4 + QStringLiteral("// Filter B") << i4 + QStringLiteral("#define CAN_FILTER_B   0x") + hex(r.code[1], wB)
        << i4 + QStringLiteral("#define CAN_MASK_B     0x") + hex(r.mask[1], wB) << QString();
    // The four narrow filters are written in any case, but unless the setting is 2 the define is
    // commented out and the C preprocessor skips them.
    out << (r.setting == 2 ? i4 + QStringLiteral("#define CAN_4_FILTERS_ACTIVE")
                           : i4 + QStringLiteral("//#define CAN_4_FILTERS_ACTIVE    // Not possible!"))
        << i4 + QStringLiteral("#ifdef CAN_4_FILTERS_ACTIVE") << QString();
    const char* const names[] = {"A_4", "B_4", "C_4", "D_4"};
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::fromLatin1(names[k]);
        // Entries 0 and 1 of code and mask belong to filters A and B, so the narrow ones start at
        // 2: k = 0 reads entry 2 for A_4, k = 3 reads entry 5 for D_4. They are 11-bit filters,
        // hence three digits.
        out << i8 + QStringLiteral("// Filter ") + n
            << i8 + QStringLiteral("#define CAN_FILTER_") + n + QStringLiteral("   0x") + hex(r.code[size_t(2 + k)], 3)
            << i8 + QStringLiteral("#define CAN_MASK_") + n + QStringLiteral("     0x") + hex(r.mask[size_t(2 + k)], 3);
    }
    out << i4 + QStringLiteral("#endif") << QString() << QStringLiteral("#endif") << QString();
}

// Only the first name gets a value and C counts on from there, so maxName at the end equals the
// number of names: with three names they are 0, 1 and 2, and maxName is 3. The tables use it for
// their size, so it has to stay last.
void appendEnum(QStringList& out, const QStringList& names, const QString& maxName)
{
    const QString i4(4, u' ');
    // With no names, maxName is itself the first enumerator and takes the 0.
    if (names.isEmpty()) {
        out << i4 + la(maxName, 22) + QStringLiteral("  = 0");
        return;
    }
    out << i4 + la(names[0], 22) + QStringLiteral("  = 0,");
    for (int i = 1; i < names.size(); ++i)
        out << i4 + la(names[i], 27) + QStringLiteral(",");
    out << i4 + la(maxName, 22);
}

} // namespace

// Enumerators of different enums share one scope in C, so a datapoint and a block with the same
// name would clash. That is why the names go into one list. It has to follow the enumerations
// written by canDbTablesHText: a fixed name added there belongs here too.
QStringList canEnumerators(const CodegenInput& in)
{
    QStringList names;
    if (in.multiBus()) {
        // Route names count only from version 2, as in the gateway enumeration. An unreadable
        // version adds none here; both writers refuse it before they call this function.
        const auto v = kiv::db::strictNumber(in.canDbVersion);
        if (v && *v >= 2)
            for (size_t i = 0; i < in.routes.size(); ++i)
                names << QStringLiteral("CAN_GW_") + QString::number(i);
        names << QStringLiteral("CAN_GATEWAY_DB_MAX");
        for (int b = 0; b <= 4; ++b)
            names << QStringLiteral("CAN_BUS_") + QString::number(b);
    } else {
        names << QStringLiteral("CAN_BUS_1");
    }
    names << QStringLiteral("CAN_BUS_MAX") << QStringLiteral("CAN_DP_MAX") << QStringLiteral("CAN_BLOCK_MAX");
    for (const CAN_DP_STR& dp : in.dataPoints)
        names << dp.variable_Name;
    for (const CAN_BLOCK_STR& b : in.blocks)
        names << b.name;
    return names;
}

// The part of canEnumerators that comes from the user. The fixed names are left out, because
// refuseUnusableName would reject them as names of the tables.
QStringList canUserNames(const CodegenInput& in)
{
    QStringList names;
    for (const CAN_DP_STR& dp : in.dataPoints)
        names << dp.variable_Name;
    for (const CAN_BLOCK_STR& b : in.blocks)
        names << b.name;
    return names;
}

// Several errors can arise after lines have been appended, so a caller must look at error before
// using lines. The gate has the same meaning as in canDbTablesCText.
GeneratedText canDbTablesHText(const CodegenInput& in, NameGate gate)
{
    GeneratedText t;
    QStringList& out = t.lines;
    const auto v = kiv::db::strictNumber(in.canDbVersion);
    if (!v) {
        t.error = QStringLiteral("Type mismatch: CAN database version \"") + in.canDbVersion + QStringLiteral("\"");
        return t;
    }
    if (refuseRepeatedName(canEnumerators(in), t))
        return t;
    if (gate == NameGate::Refuse && refuseUnusableName(canUserNames(in), tableOwnNames(in), t))
        return t;
    appendHeaderHead(out, QStringLiteral("_CAN_DB_TABLES_H_"), QStringLiteral("can_db_tables.h"),
                     QStringLiteral("*   \\brief    CAN bus database"), QStringLiteral("*   \\defgroup Name      can_tables"),
                     in.date);
    appendEmpty(out, 3);
    out << QStringLiteral("// Change the Baudrate either to extended mode or a fix rate from the list below:")
        << QStringLiteral("#define CAN_BAUDRATE BIOS_CAN_EXT_BAUDRATE") << QStringLiteral("// einstellbare BAUDRATEN");
    for (const char* rate : {"BIOS_CAN_EXT_BAUDRATE", "BIOS_CAN_1MBIT", "BIOS_CAN_800KBIT", "BIOS_CAN_500KBIT",
                             "BIOS_CAN_250KBIT", "BIOS_CAN_125KBIT", "BIOS_CAN_100KBIT", "BIOS_CAN_83_33KBIT",
                             "BIOS_CAN_50KBIT", "BIOS_CAN_33_33KBIT", "BIOS_CAN_20KBIT", "BIOS_CAN_10KBIT"})
        out << QStringLiteral("// ") + QString::fromLatin1(rate);
    appendEmpty(out, 2);
    out << QStringLiteral("//SETTING FOR BIOS_CAN_EXT_BAUDRATE ");

    // HW_CAN_Default is a zero-based row in the bus list, rounded to a whole number. With two
    // buses, 0 and 1 are accepted and 2 is refused; with none, every value is.
    const double dd = std::nearbyint(kiv::db::leadingNumber(in.hw.HW_CAN_Default));
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // as well and never reaches the cast to size_t.
    if (!(dd >= 0 && dd < double(in.buses.size()))) {
        t.error = QStringLiteral("Subscript out of range: HW_CAN_Default \"") + in.hw.HW_CAN_Default +
                  QStringLiteral("\" names no CAN bus row");
        return t;
    }
    const CAN_BAUDRATE_STR& r = in.buses[size_t(dd)];
    out << QStringLiteral("#define  CAN_BAUDRATE_def_BEZEICHNUNG  ") + r.Baudrate
        << QStringLiteral("#define  CAN_BAUDRATE_def_sj           ") + QString::number(r.Jump_Width)
        << QStringLiteral("#define  CAN_BAUDRATE_def_pre          ") + QString::number(r.Prescaler)
        << QStringLiteral("#define  CAN_BAUDRATE_def_t_seg1       ") + QString::number(r.Time_Segment1)
        << QStringLiteral("#define  CAN_BAUDRATE_def_t_seg2       ") + QString::number(r.Time_Segment2)
        << QStringLiteral("#define  CAN_BAUDRATE_def_source       ") + QString::number(r.Clock_Source);
    appendEmpty(out, 3);

    // Multi-bus projects get filter defines for each bus from feature level 3; below that they get
    // none. Single-bus projects have their own form at any level.
    const bool perBus = in.featureLevel >= 3 && in.multiBus();
    int busCount = 1;
    if (perBus) {
        out << QStringLiteral("// Activate the user-defined filter settings:") << QStringLiteral("#define USER_CAN_FILTER_ACTIVE")
            << QString() << QStringLiteral("#ifdef USER_CAN_FILTER_ACTIVE");
        busCount = int(in.buses.size());
    }
    // A single-bus project runs through once with b = 0, and collectIds then ignores the bus
    // names. With perBus there is one pass for each row of the bus list.
    for (int b = 0; b < busCount; ++b) {
        if (in.multiBus() && !perBus)
            break; // nothing is written for the buses
        // Declared inside the loop so that identifiers of one bus do not leak into the filters of
        // the next.
        FilterIds ids;
        if (!collectIds(in, b, ids, t))
            return t;
        FilterResult fr;
        Calculate_The_Masks(ids, fr);
        // An overflow is shown only while gErrorHandlersOn is set, and in either case the defines
        // are written from the result as it is.
        if (fr.overflow && gErrorHandlersOn)
            t.boxes.push_back({QStringLiteral("ERROR: \"Overflow\""), QStringLiteral("Calculate_The_Masks")});
        // An 11-bit identifier needs three hex digits, up to 7FF, and a 29-bit one eight, up to
        // 1FFFFFFF. Setting 3 is extended on both sides, setting 4 only on B.
        const int wA = fr.setting == 3 ? 8 : 3;
        const int wB = (fr.setting == 3 || fr.setting == 4) ? 8 : 3;
        if (!in.multiBus()) {
            appendUserSettings(out, fr, wA, wB);
        } else {
            // The bus number goes into the define names, giving CAN0_FILTER_A, CAN1_FILTER_A and
            // so on, so the buses do not redefine each other's values.
            const QString p = QStringLiteral("    #define CAN") + QString::number(b);
            out << QString() << p + QStringLiteral("_FILTER_A 0x") + hex(fr.code[0], wA)
                << p + QStringLiteral("_FILTER_B 0x") + hex(fr.code[1], wB)
                << p + QStringLiteral("_MASK_A   0x") + hex(fr.mask[0], wA)
                << p + QStringLiteral("_MASK_B   0x") + hex(fr.mask[1], wB)
                << p + QStringLiteral("_MASK_DIVISION ") + settingName(fr.setting);
        }
    }
    // Closes the USER_CAN_FILTER_ACTIVE conditional opened before the loop, so it must depend on
    // the same flag.
    if (perBus)
        out << QString() << QStringLiteral("#endif") << QString();

    if (in.multiBus()) {
        // These defines give values to the type names that dpType writes into the datapoint rows.
        // A type added there needs its define here.
        out << QStringLiteral("// Datentypen") << QStringLiteral("#define FLOAT   0x24") << QStringLiteral("//#define W_FLOAT 0x24")
            << QStringLiteral("#define ULONG   0x04") << QStringLiteral("//#define W_ULONG 0x04")
            << QStringLiteral("#define SLONG   0x14") << QStringLiteral("#define UINT    0x02")
            << QStringLiteral("//#define W_UINT  0x02") << QStringLiteral("#define SINT    0x12")
            << QStringLiteral("//#define M_SINT  0x12   // als MEMO-Feld in der Datenbank")
            << QStringLiteral("//#define W_SINT  0x12") << QStringLiteral("#define UBYTE   0x01")
            << QStringLiteral("//#define W_UBYTE 0x01") << QStringLiteral("#define SBYTE   0x11")
            << QStringLiteral("//#define TEXT    0x01") << QStringLiteral("//#define M_TEXT  0x01");
        appendEmpty(out, 3);
        // The bus table writes these two names into its gateway input column.
        out << QStringLiteral("#define IS_GW_INPUT      1") << QStringLiteral("#define IS_NO_GW_INPUT   0");
        appendEmpty(out, 2);
        out << QStringLiteral("// Defines for initialization of CAN datapoints by EEPROM")
            << QStringLiteral("#define CAN_NO_EEPROM_INIT 255") << QStringLiteral("#define CAN_INIT_EEPROM_SIZE 20");
        appendEmpty(out, 2);
        out << QStringLiteral("typedef enum") << QStringLiteral("{");
        if (*v >= 2) {
            // The values are spelled out and equal the row index in the gateway table. Two routes
            // give CAN_GW_0 = 0, CAN_GW_1 = 1 and CAN_GATEWAY_DB_MAX = 2.
            for (size_t i = 0; i < in.routes.size(); ++i)
                out << QStringLiteral("    ") + cell(QStringLiteral("CAN_GW_") + QString::number(i)) + QStringLiteral("=   ") +
                           QString::number(i) + QStringLiteral(",");
            out << QStringLiteral("    ") + cell(QStringLiteral("CAN_GATEWAY_DB_MAX")) + QStringLiteral("=   ") +
                       QString::number(in.routes.size())
                << QStringLiteral("}can_gateway_id;");
        } else {
            out << QStringLiteral("CAN_GATEWAY_DB_MAX = 0") << QStringLiteral("} can_gateway_id;");
        }
        appendEmpty(out, 1);
    }
    out << QStringLiteral("/// Define CAN busses: All the possible CAN busses. Only use these busses in table #can_block_db_const")
        << QStringLiteral("typedef enum") << QStringLiteral("{");
    // The five buses are fixed, whatever the number of rows in the bus list, so CAN_BUS_MAX is 5.
    // In a single-bus project CAN_BUS_1 has the value 0 and CAN_BUS_MAX is 1.
    if (in.multiBus())
        out << QStringLiteral("    CAN_BUS_0 = 0,") << QStringLiteral("    CAN_BUS_1    ,") << QStringLiteral("    CAN_BUS_2    ,")
            << QStringLiteral("    CAN_BUS_3    ,") << QStringLiteral("    CAN_BUS_4    ,");
    else
        out << QStringLiteral("    CAN_BUS_1 = 0,");
    out << QStringLiteral("    CAN_BUS_MAX") << QStringLiteral("} can_bus_id;");
    appendEmpty(out, 3);

    out << QStringLiteral("/// Define datapoints: Order must be the same as in table#can_datenpunkt_db_const")
        << QStringLiteral("typedef enum") << QStringLiteral("{");
    // Taken in the order of in.dataPoints, the order in which the C writer emits its rows. Sorting
    // or filtering on one side only would make the enumerators point at wrong rows.
    QStringList names;
    for (const CAN_DP_STR& dp : in.dataPoints)
        names << dp.variable_Name;
    appendEnum(out, names, QStringLiteral("CAN_DP_MAX"));
    out << QStringLiteral("}can_dp_id;");
    appendEmpty(out, 4);
    out << QStringLiteral("/// Define CAN blocks: Order must be the same as in table #can_block_db_const")
        << QStringLiteral("typedef enum") << QStringLiteral("{");
    names.clear();
    for (const CAN_BLOCK_STR& b : in.blocks)
        names << b.name;
    appendEnum(out, names, QStringLiteral("CAN_BLOCK_MAX"));
    out << QStringLiteral("} can_block_id;");
    appendEmpty(out, 2);
    // Inserted as it stands, so these lines must already be complete C text.
    out << in.canEnums;
    appendEmpty(out, 1);
    // The same condition adds the gateway column to the block table. One block with an entry other
    // than NONE is enough to switch on routing; otherwise the define stays in the header as a
    // comment.
    if (in.multiBus() && in.libVersion >= 25) {
        bool route = false;
        for (const CAN_BLOCK_STR& b : in.blocks)
            if (b.can_bus_gw != QStringLiteral("NONE")) {
                route = true;
                break;
            }
        out << QString() << QStringLiteral("/// Activate direct routing of CAN messages")
            << (route ? QStringLiteral("#define CAN_GW_MODE_ROUTE") : QStringLiteral("//#define CAN_GW_MODE_ROUTE")) << QString();
    }
    // Ends the include guard opened by appendHeaderHead, so declarations must be written before
    // this point.
    out << QStringLiteral("#endif");
    appendEmpty(out, 2);
    return t;
}

} // namespace kiv::codegen
