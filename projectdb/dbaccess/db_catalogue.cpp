/*
 * Describes the tables and columns of both database kinds by layout version, and answers from this
 * whether a given version has a table or column. The same lists produce the CREATE TABLE
 * statements for a new file, so the version checks and newly created files follow one source.
 * Lookups go through an index built once from the lists, while creation walks the lists in their
 * written order. A new database is built under a temporary name, filled inside one transaction and
 * renamed to its final path only when everything succeeded.
 */
#include "projectdb/dbaccess/db_catalogue.h"

#include "projectdb/dbaccess/db_connection.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace kiv::db {
namespace {

// The open upper end of a column still in use. Version ranges include both ends, so a real version
// must stay below this number.
constexpr int kNow = 9999;
// These texts go unchanged into the CREATE TABLE statement, which is why some rows can carry a
// longer type such as REAL NOT NULL.
const char* const T = "TEXT";
const char* const I = "INTEGER";

// A row gives table, column, SQL type, first and last version, and the default or nullptr for
// none. The order of the rows matters, because new files get their tables and columns in this
// order. A CAN_BLOCK of version 1 has the seven columns that start at 0; version 2 adds
// can_id_mask and can_bus.
const std::vector<CatalogueColumn> kCanDp = {
    {"DB_DATA", "DB_Version", T, 1, kNow, nullptr},
    {"DB_DATA", "DB_Info", T, 1, kNow, nullptr},
    {"DB_DATA", "Sym_ChangeDate", T, 1, kNow, nullptr},
    {"DB_DATA", "Sym_CRC", T, 1, kNow, nullptr},
    {"DB_DATA", "Enums", T, 4, kNow, nullptr},
    {"DB_DATA", "Enum_Read_Active", I, 5, kNow, nullptr},

    {"CAN_BLOCK", "name", T, 0, kNow, nullptr},
    {"CAN_BLOCK", "can_id", T, 0, kNow, nullptr},
    {"CAN_BLOCK", "can_id_extended", T, 0, kNow, nullptr},
    {"CAN_BLOCK", "send_Period_ms_max", T, 0, kNow, nullptr},
    {"CAN_BLOCK", "send_Period_ms_min", T, 0, kNow, nullptr},
    {"CAN_BLOCK", "data_length", T, 0, kNow, nullptr},
    {"CAN_BLOCK", "send", T, 0, kNow, nullptr},
    {"CAN_BLOCK", "can_id_mask", T, 2, kNow, nullptr},
    {"CAN_BLOCK", "can_bus", T, 2, kNow, "0"},
    {"CAN_BLOCK", "can_bus_gw", T, 9, kNow, "NONE"},
    {"CAN_BLOCK", "hide", I, 10, kNow, "0"},
    {"CAN_BLOCK", "mux_start", T, 11, kNow, "0"},
    {"CAN_BLOCK", "mux_length", T, 11, kNow, "0"},
    {"CAN_BLOCK", "mux_val", T, 11, kNow, "0"},

    {"CAN_DP", "variable_Name", T, 0, kNow, nullptr},
    {"CAN_DP", "CAN_Block_Name", T, 0, kNow, nullptr},
    {"CAN_DP", "bit_start", I, 0, kNow, nullptr},
    {"CAN_DP", "bit_length", I, 0, kNow, nullptr},
    {"CAN_DP", "datatype", T, 0, kNow, nullptr},
    {"CAN_DP", "eeprom_init_id", T, 0, kNow, nullptr},
    {"CAN_DP", "unit", T, 2, kNow, nullptr},
    {"CAN_DP", "factor", "REAL NOT NULL", 2, kNow, nullptr},
    {"CAN_DP", "offset", "REAL NOT NULL", 2, kNow, nullptr},
    {"CAN_DP", "output_format", T, 2, kNow, "DEC"},
    {"CAN_DP", "enum", T, 2, kNow, nullptr},
    {"CAN_DP", "decimal_point", I, 6, kNow, nullptr},
    {"CAN_DP", "default_value", "REAL", 6, kNow, nullptr},
    {"CAN_DP", "dataformat", I, 8, kNow, nullptr},
    {"CAN_DP", "hide", I, 10, kNow, "0"},

    {"CAN_GATEWAY", "input_bus_id", T, 2, kNow, nullptr},
    {"CAN_GATEWAY", "output_bus_id", T, 2, kNow, nullptr},

    {"CAN_BAUDRATE", "Baudrate", T, 0, kNow, nullptr},
    {"CAN_BAUDRATE", "activ", I, 0, kNow, nullptr},
    {"CAN_BAUDRATE", "Jump_Width", "INTEGER NOT NULL", 0, kNow, nullptr},
    {"CAN_BAUDRATE", "Prescaler", "INTEGER NOT NULL", 0, kNow, nullptr},
    {"CAN_BAUDRATE", "Time_Segment1", "INTEGER NOT NULL", 0, kNow, nullptr},
    {"CAN_BAUDRATE", "Time_Segment2", "INTEGER NOT NULL", 0, kNow, nullptr},
    {"CAN_BAUDRATE", "Comment", T, 0, kNow, nullptr},
    {"CAN_BAUDRATE", "can_bus_id", T, 2, kNow, nullptr},
    {"CAN_BAUDRATE", "gw_input", I, 2, kNow, nullptr},
    {"CAN_BAUDRATE", "Clock_Source", I, 3, kNow, nullptr},
};

// A column that ends is kept with its last version and not deleted, so that files of that version
// can still be described: HW_CAN_Anzahl exists in version 4 only, and HW_CAN_Mask starts at 5. A
// new column needs its own first version here before code can ask for it.
const std::vector<CatalogueColumn> kIoDef = {
    {"MCU_HW_DEF", "MCU_TYP", T, 0, kNow, nullptr},
    {"MCU_HW_DEF", "HW_Typ", T, 0, kNow, nullptr},
    {"MCU_HW_DEF", "HW_Version", T, 0, kNow, nullptr},
    {"MCU_HW_DEF", "DB_Version", T, 0, kNow, nullptr},
    {"MCU_HW_DEF", "SW_Version", T, 0, kNow, nullptr},
    {"MCU_HW_DEF", "Modulhardwarecode_Info", T, 0, kNow, nullptr},
    {"MCU_HW_DEF", "Modulhardwarecode", T, 0, kNow, nullptr},
    {"MCU_HW_DEF", "HW_CAN_Anzahl", I, 4, 4, nullptr},
    {"MCU_HW_DEF", "HW_CAN_Mask", T, 5, kNow, nullptr},
    {"MCU_HW_DEF", "HW_OSC_CLK", T, 8, kNow, nullptr},
    {"MCU_HW_DEF", "Modulhardwarecode_ADC_Multiplex", T, 11, kNow, nullptr},
    {"MCU_HW_DEF", "Modulhardwarecode_Timer", T, 11, kNow, nullptr},
    {"MCU_HW_DEF", "HW_Geraetetyp_Nr", T, 11, kNow, nullptr},
    {"MCU_HW_DEF", "Modulhardwarecode_Sleep", T, 14, kNow, nullptr},
    {"MCU_HW_DEF", "Infor_Teilenummer", T, 17, kNow, nullptr},
    {"MCU_HW_DEF", "Infor_Zeichnungsnummer", T, 17, kNow, nullptr},
    {"MCU_HW_DEF", "MD5_Checksums", T, 19, kNow, nullptr},
    {"MCU_HW_DEF", "Project_User_Text", T, 22, kNow, nullptr},
    {"MCU_HW_DEF", "Modulhardwarecode_Init", T, 24, kNow, nullptr},
    {"MCU_HW_DEF", "Project_Script_Text", T, 25, kNow, nullptr},
    {"MCU_HW_DEF", "Project_Script_Text_Active", I, 25, kNow, nullptr},
    {"MCU_HW_DEF", "HW_BUS_CLK", I, 26, kNow, nullptr},
    {"MCU_HW_DEF", "HW_CAN_Default", I, 28, kNow, nullptr},
    {"MCU_HW_DEF", "HW_CAN_Names", T, 28, kNow, nullptr},
    {"MCU_HW_DEF", "Project_ZNR", T, 29, kNow, nullptr},
    {"MCU_HW_DEF", "Project_Rev", T, 30, kNow, nullptr},

    {"PORT_PIN_DEF", "Bezeichnung", T, 0, kNow, "NEW_IO"},
    {"PORT_PIN_DEF", "port", T, 0, kNow, "PORT_A"},
    {"PORT_PIN_DEF", "bit", T, 0, kNow, "0"},
    {"PORT_PIN_DEF", "direction", T, 0, kNow, "PD_IN"},
    {"PORT_PIN_DEF", "pullup", T, 0, kNow, "DONT_CARE"},
    {"PORT_PIN_DEF", "pull_enable", T, 0, kNow, "PE_OFF"},
    {"PORT_PIN_DEF", "int_edge", T, 0, kNow, "DONT_CARE"},
    {"PORT_PIN_DEF", "int_enable", T, 0, kNow, "PI_OFF"},
    {"PORT_PIN_DEF", "value", T, 0, kNow, "0"},
    {"PORT_PIN_DEF", "hi_entprell_cnt", T, 0, kNow, "0"},
    {"PORT_PIN_DEF", "lo_entprell_cnt", T, 0, kNow, "0"},
    {"PORT_PIN_DEF", "comment", T, 2, kNow, nullptr},
    {"PORT_PIN_DEF", "visible", I, 2, kNow, "0"},
    {"PORT_PIN_DEF", "Bezeichnung_Kunde", T, 4, kNow, nullptr},
    {"PORT_PIN_DEF", "multiplex", I, 11, kNow, "0"},
    {"PORT_PIN_DEF", "inverted", I, 12, kNow, "0"},
    {"PORT_PIN_DEF", "Steckerpin", T, 13, kNow, nullptr},
    {"PORT_PIN_DEF", "Nadeladapter", T, 13, kNow, nullptr},
    {"PORT_PIN_DEF", "Voltage_LH", T, 13, kNow, nullptr},
    {"PORT_PIN_DEF", "Voltage_HL", T, 13, kNow, nullptr},
    {"PORT_PIN_DEF", "Compare_Value", T, 15, kNow, nullptr},
    {"PORT_PIN_DEF", "Kal_ADC_Name", T, 15, kNow, nullptr},
    {"PORT_PIN_DEF", "Kal_Current_Values", T, 15, kNow, nullptr},
    {"PORT_PIN_DEF", "Kal_EEPROM_Index", T, 15, kNow, nullptr},
    {"PORT_PIN_DEF", "Stromsenke_Kanal", T, 15, kNow, nullptr},
    {"PORT_PIN_DEF", "Invert_OC", T, 15, kNow, nullptr},
    {"PORT_PIN_DEF", "Voltage_ON", T, 18, kNow, nullptr},
    {"PORT_PIN_DEF", "Voltage_OFF", T, 18, kNow, nullptr},
    {"PORT_PIN_DEF", "Stromsenke_Rueckkanal", T, 20, kNow, nullptr},
    {"PORT_PIN_DEF", "Delay_Time", T, 21, kNow, nullptr},
    {"PORT_PIN_DEF", "Second_Pin", T, 21, kNow, nullptr},
    {"PORT_PIN_DEF", "multiplex_type", T, 23, kNow, nullptr},
    {"PORT_PIN_DEF", "Tester_Comment", T, 25, kNow, nullptr},
    {"PORT_PIN_DEF", "Supply_Voltage", T, 31, kNow, nullptr},

    {"ANALOG_PIN_DEF", "Bezeichnung", T, 0, kNow, "NEW_ANALOG_INPUT"},
    {"ANALOG_PIN_DEF", "adc_channel", T, 0, kNow, "0"},
    {"ANALOG_PIN_DEF", "direction", T, 0, kNow, "PD_IN"},
    {"ANALOG_PIN_DEF", "value", T, 0, kNow, "DONT_CARE"},
    {"ANALOG_PIN_DEF", "min", T, 0, kNow, "0"},
    {"ANALOG_PIN_DEF", "max", T, 0, kNow, "0"},
    {"ANALOG_PIN_DEF", "error_filter", T, 0, kNow, "ERR_OFF"},
    {"ANALOG_PIN_DEF", "entprell_cnt", T, 0, kNow, "0"},
    {"ANALOG_PIN_DEF", "comment", T, 2, kNow, nullptr},
    {"ANALOG_PIN_DEF", "visible", I, 2, kNow, "0"},
    {"ANALOG_PIN_DEF", "adc_max", I, 3, kNow, "0"},
    {"ANALOG_PIN_DEF", "Bezeichnung_Kunde", T, 6, kNow, nullptr},
    {"ANALOG_PIN_DEF", "multiplex", I, 6, kNow, "0"},
    {"ANALOG_PIN_DEF", "multiplex_type", T, 6, kNow, "0"},
    {"ANALOG_PIN_DEF", "parameter_1", T, 6, kNow, "0"},
    {"ANALOG_PIN_DEF", "parameter_2", T, 6, kNow, "0"},
    {"ANALOG_PIN_DEF", "samples", T, 7, kNow, "0"},
    {"ANALOG_PIN_DEF", "Steckerpin", T, 13, kNow, nullptr},
    {"ANALOG_PIN_DEF", "Nadeladapter", T, 13, kNow, nullptr},
    {"ANALOG_PIN_DEF", "Toleranz", I, 13, kNow, "1"},
    {"ANALOG_PIN_DEF", "Compare_Value", T, 13, kNow, nullptr},
    {"ANALOG_PIN_DEF", "adc_unit", T, 16, kNow, nullptr},
    {"ANALOG_PIN_DEF", "Poti_Value", T, 20, kNow, nullptr},
    {"ANALOG_PIN_DEF", "Delay_Time", T, 21, kNow, nullptr},
    {"ANALOG_PIN_DEF", "Supply_Voltage", T, 21, kNow, nullptr},
    {"ANALOG_PIN_DEF", "Tester_Comment", T, 25, kNow, nullptr},
    {"ANALOG_PIN_DEF", "Second_Pin", T, 30, kNow, nullptr},

    {"CAN_BAUDRATEN_DEF", "Baudrate", T, 0, kNow, nullptr},
    {"CAN_BAUDRATEN_DEF", "activ", I, 0, kNow, nullptr},
    {"CAN_BAUDRATEN_DEF", "Jump_Width", "INTEGER NOT NULL", 0, kNow, nullptr},
    {"CAN_BAUDRATEN_DEF", "Prescaler", "INTEGER NOT NULL", 0, kNow, nullptr},
    {"CAN_BAUDRATEN_DEF", "Time_Segment1", "INTEGER NOT NULL", 0, kNow, nullptr},
    {"CAN_BAUDRATEN_DEF", "Time_Segment2", "INTEGER NOT NULL", 0, kNow, nullptr},
    {"CAN_BAUDRATEN_DEF", "Comment", T, 0, kNow, nullptr},
    {"CAN_BAUDRATEN_DEF", "Clock_Source", I, 5, kNow, nullptr},
    {"CAN_BAUDRATEN_DEF", "Osc_Clk", I, 8, kNow, nullptr},
    {"CAN_BAUDRATEN_DEF", "Bus_Clk", I, 26, kNow, nullptr},

    {"PWM_PIN_DEF", "name", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "timer_channel", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "pulse_type", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "init", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "adc_active", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "adc_channel", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "adc_max_volt", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "adc_filter", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "adc_startbed", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "digout_vorw", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "digout_rueckw", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "current_max", T, 6, kNow, nullptr},
    {"PWM_PIN_DEF", "Bezeichnung_Kunde", T, 23, kNow, nullptr},
    {"PWM_PIN_DEF", "comment", T, 23, kNow, nullptr},
    {"PWM_PIN_DEF", "digout_index", T, 27, kNow, nullptr},
    {"PWM_PIN_DEF", "visible", I, 31, kNow, nullptr},

    {"EEPROM_INDEX_DEF", "name", T, 9, kNow, nullptr},
    {"USERVAR_INDEX_DEF", "name", T, 9, kNow, nullptr},

    {"COMMON_PIN_DEF", "Pin_Type", T, 15, kNow, "88"},
    {"COMMON_PIN_DEF", "Pin_Type_Name", T, 15, kNow, "NEW PIN"},
    {"COMMON_PIN_DEF", "Steckerpin", T, 15, kNow, nullptr},
    {"COMMON_PIN_DEF", "Nadeladapter", T, 15, kNow, nullptr},
    {"COMMON_PIN_DEF", "Universal_Name", T, 15, kNow, nullptr},
    {"COMMON_PIN_DEF", "Universal_Name_Ext1", T, 19, kNow, nullptr},
    {"COMMON_PIN_DEF", "Universal_Name_Ext2", T, 19, kNow, nullptr},
    {"COMMON_PIN_DEF", "Universal_Name_Ext3", T, 30, kNow, nullptr},
    {"COMMON_PIN_DEF", "Universal_Name_Ext4", T, 30, kNow, nullptr},
    {"COMMON_PIN_DEF", "Universal_Name_Ext5", T, 30, kNow, nullptr},
    {"COMMON_PIN_DEF", "Tester_Comment", T, 31, kNow, nullptr},

    {"VARIANTEN_DEF", "TNR", T, 16, kNow, nullptr},
    {"VARIANTEN_DEF", "Tabelle", T, 16, kNow, nullptr},
    {"VARIANTEN_DEF", "Zeile", T, 16, kNow, nullptr},
    {"VARIANTEN_DEF", "Spalte", T, 16, kNow, nullptr},
    {"VARIANTEN_DEF", "Wert", T, 16, kNow, nullptr},
    {"VARIANTEN_DEF", "Beschreibung", T, 22, kNow, nullptr},

    {"ZNR_TNR_DEF", "ZNR", T, 29, kNow, nullptr},
    {"ZNR_TNR_DEF", "TNR", T, 29, kNow, nullptr},
    {"ZNR_TNR_DEF", "Description", T, 29, kNow, nullptr},
    {"ZNR_TNR_DEF", "Description_TNR", T, 30, kNow, nullptr},
};

// The whole-number test used when creating files; both ends count as inside, so a range of 4 to 4
// matches exactly version 4.
bool has(const CatalogueColumn& c, int version) { return version >= c.first && version <= c.last; }

// Writes a default as an SQL literal. Whole numbers stay bare and other text is put in single
// quotes with inner ones doubled, so 88 stays 88 and NEW PIN becomes 'NEW PIN'. A bare number on a
// TEXT column still arrives as text, because SQLite converts it to the column's type affinity.
QString literal(const char* v)
{
    QString t = QString::fromUtf8(v);
    bool isNumber = false;
    t.toLongLong(&isNumber);
    if (isNumber)
        return t;
    t.replace(u'\'', QLatin1String("''"));
    return u'\'' + t + u'\'';
}

// The values of the version row of a new file.
QVariantMap firstRow(DbKind kind, int version)
{
    // The map may name columns that the requested version lacks, since the insert picks out those
    // that exist. Version 4 thus takes HW_CAN_Anzahl and drops HW_CAN_Mask, and version 5 does the
    // reverse. A key that is misspelt would be dropped silently in the same way.
    QVariantMap m;
    if (kind == DbKind::CanDp) {
        m[QStringLiteral("DB_Version")] = QString::number(version);
        m[QStringLiteral("DB_Info")] = QString();
        m[QStringLiteral("Enums")] = QString();
        m[QStringLiteral("Enum_Read_Active")] = 0;
        return m;
    }
    m[QStringLiteral("DB_Version")] = QString::number(version);
    m[QStringLiteral("MCU_TYP")] = QStringLiteral("HCS08");
    m[QStringLiteral("Modulhardwarecode")] = QStringLiteral(" ");
    m[QStringLiteral("HW_CAN_Anzahl")] = 1;
    m[QStringLiteral("HW_CAN_Mask")] = QStringLiteral("1");
    m[QStringLiteral("HW_OSC_CLK")] = QStringLiteral("OSC_CLK_4MHZ");
    m[QStringLiteral("Modulhardwarecode_ADC_Multiplex")] =
        QStringLiteral("void modulhardwarecode_adc_multiplex(uint8 multiplex_nr) { }");
    m[QStringLiteral("Modulhardwarecode_Timer")] = QStringLiteral("void modulhardwarecode_timer(void) { }");
    m[QStringLiteral("HW_Geraetetyp_Nr")] = QStringLiteral("0");
    m[QStringLiteral("Modulhardwarecode_Sleep")] = QStringLiteral("void modulhardwarecode_sleep(void) { }");
    m[QStringLiteral("Modulhardwarecode_Init")] = QStringLiteral("void modulhardwarecode_init(void) { }");
    m[QStringLiteral("Project_Script_Text_Active")] = 1;
    m[QStringLiteral("HW_BUS_CLK")] = 0;
    m[QStringLiteral("HW_CAN_Default")] = 0;
    return m;
}

} // namespace

const std::vector<CatalogueColumn>& catalogue(DbKind kind) { return kind == DbKind::CanDp ? kCanDp : kIoDef; }

namespace {

// The versions of a column, or of a table (column ""), looked up by "table/column".
const CatalogueColumn& versionsOf(DbKind kind, const char* table, const char* column)
{
    using Index = std::unordered_map<std::string, CatalogueColumn>;
    // Built on the first lookup and kept for the life of the program; C++ guarantees that
    // concurrent first callers wait for one initialisation. The index holds copies of the rows, so
    // the references handed out point into it and stay valid.
    static const std::array<Index, 2> index = [] {
        std::array<Index, 2> out;
        for (DbKind k : {DbKind::CanDp, DbKind::IoDef}) {
            // The enumerators serve directly as array positions, so the two kinds must have the
            // values 0 and 1, and a third kind would need a larger array.
            Index& m = out[size_t(k)];
            for (const CatalogueColumn& c : catalogue(k)) {
                // An entry that is already present is not replaced: if a table and column pair
                // stood twice in a list, the first row would count for lookups.
                m.emplace(std::string(c.table) + '/' + c.column, c);
                // The key with nothing after the slash stands for the table itself. It starts as a
                // copy of the table's first row, of which only the two versions are meaningful.
                auto [t, added] = m.emplace(std::string(c.table) + '/', c);
                if (!added) {
                    // The table's range grows to span those of all its columns. The single version
                    // of HW_CAN_Anzahl therefore does not narrow MCU_HW_DEF, which runs from 0 to
                    // the open end.
                    t->second.first = std::min(t->second.first, c.first);
                    t->second.last = std::max(t->second.last, c.last);
                }
            }
        }
        return out;
    }();
    const Index& m = index[size_t(kind)];
    const auto it = m.find(std::string(table) + '/' + column);
    // A name outside the catalogue is a mistake in the calling code and not a property of the
    // file, so it throws a logic error and does not answer false, which would look like an old
    // file.
    if (it == m.end())
        throw std::logic_error(std::string("not in the column catalogue: ") + table + '.' + column);
    return it->second;
}

} // namespace

// The version is a double here, so a fractional one is compared as it stands: 14.5 is still below
// a column that starts at 15.
bool hasColumn(DbKind kind, const char* table, const char* column, double version)
{
    const CatalogueColumn& c = versionsOf(kind, table, column);
    return version >= c.first && version <= c.last;
}

bool hasTable(DbKind kind, const char* table, double version)
{
    // The empty column name forms the key of the table's own entry. COMMON_PIN_DEF is thus absent
    // at 14 and present at 15.
    const CatalogueColumn& c = versionsOf(kind, table, "");
    return version >= c.first && version <= c.last;
}

// A table belongs to a version as soon as one of its columns does, and it is listed once, at its
// first appearance. CanDp version 1 gives DB_DATA, CAN_BLOCK, CAN_DP and CAN_BAUDRATE; CAN_GATEWAY
// joins at version 2.
QStringList catalogueTables(DbKind kind, int version)
{
    QStringList out;
    for (const CatalogueColumn& c : catalogue(kind)) {
        const QString t = QString::fromLatin1(c.table);
        if (has(c, version) && !out.contains(t))
            out << t;
    }
    return out;
}

// Unlike the lookups above, an unknown table is no error here and gives an empty list. The name
// must match in upper and lower case.
std::vector<CatalogueColumn> catalogueColumns(DbKind kind, const QString& table, int version)
{
    std::vector<CatalogueColumn> out;
    for (const CatalogueColumn& c : catalogue(kind))
        if (has(c, version) && table == QLatin1String(c.table))
            out.push_back(c);
    return out;
}

// Returns one statement per table, without running it. Names in leaveOut must be spelt as in the
// catalogue, otherwise the table is still created.
QStringList catalogueDdl(DbKind kind, int version, const QStringList& leaveOut)
{
    QStringList out;
    for (const QString& t : catalogueTables(kind, version)) {
        if (leaveOut.contains(t))
            continue;
        QStringList cols;
        for (const CatalogueColumn& c : catalogueColumns(kind, t, version)) {
            QString d = quoteIdentifier(QString::fromLatin1(c.column)) + u' ' + QString::fromLatin1(c.type);
            // A null default means no DEFAULT clause, so SQLite fills in NULL. With one, can_bus
            // is declared as TEXT DEFAULT 0 and can_bus_gw as TEXT DEFAULT 'NONE'.
            if (c.defaultValue)
                d += QStringLiteral(" DEFAULT ") + literal(c.defaultValue);
            cols << d;
        }
        out << QStringLiteral("CREATE TABLE ") + quoteIdentifier(t) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                   u')';
    }
    return out;
}

// An existing file at the path is replaced on success and left untouched on failure. The result is
// false with no file left under the temporary name.
bool createCatalogueDatabase(const QString& path, DbKind kind, int version, QString& error, const CreateOptions& options)
{
    static std::atomic<int> n{0};
    const QString temp = path + QStringLiteral(".new");
    // A leftover of an interrupted run must go first: SQLite would open it as an existing
    // database, and CREATE TABLE would fail on the tables already in it.
    QFile::remove(temp);
    // The counter gives each call its own connection name, because adding a second connection
    // under a name in use would replace the first.
    const QString name = QStringLiteral("kiv_catalogue_%1").arg(++n);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // The journal mode is set before the transaction begins. In DELETE mode the database
            // does not depend on a separate write-ahead file, so renaming the one file moves all
            // of its content.
            ok = q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && db.transaction();
            q.finish();
            // After the first failure the remaining statements are skipped, so the query still
            // holds the error of the one that failed.
            for (const QString& sql : catalogueDdl(kind, version, options.leaveOut))
                ok = ok && q.exec(sql);
            const QString rowTable = kind == DbKind::CanDp ? QStringLiteral("DB_DATA") : QStringLiteral("MCU_HW_DEF");
            // The row is written only if its table was really created: it may be left out on
            // request or not exist yet, as with DB_DATA in CanDp version 0.
            if (ok && options.firstRow && !options.leaveOut.contains(rowTable) &&
                catalogueTables(kind, version).contains(rowTable)) {
                const QVariantMap values = firstRow(kind, version);
                QStringList cols, marks;
                QVariantList binds;
                // Column names, placeholders and values are collected in step, so position i means
                // the same column in all three. For CanDp version 1 only DB_Version and DB_Info
                // remain, giving two placeholders; columns without a value here take their
                // declared default or NULL.
                for (const CatalogueColumn& c : catalogueColumns(kind, rowTable, version)) {
                    const QString col = QString::fromLatin1(c.column);
                    if (!values.contains(col))
                        continue;
                    cols << quoteIdentifier(col);
                    marks << QStringLiteral("?");
                    binds << values.value(col);
                }
                // The values are bound and not pasted into the statement, so quotes or line breaks
                // in a text need no escaping.
                ok = q.prepare(QStringLiteral("INSERT INTO ") + quoteIdentifier(rowTable) + QStringLiteral(" (") + cols.join(u',') +
                               QStringLiteral(") VALUES (") + marks.join(u',') + u')');
                for (int i = 0; ok && i < binds.size(); ++i)
                    q.bindValue(i, binds[i]);
                ok = ok && q.exec();
            }
            if (!ok)
                error = q.lastError().text();
            // Tables and first row become permanent together; if a step before this failed,
            // closing the connection discards the open transaction.
            ok = ok && db.commit();
            db.close();
        }
    }
    // Qt requires that no database or query object still uses the connection, hence the inner
    // block that ends just before.
    QSqlDatabase::removeDatabase(name);
    // The connection is closed by now, so the file is complete on disk under its temporary name.
    // Both names lie in the same directory, which lets rename swap the file in as one step, so a
    // reader sees the old file or the finished new one.
    if (ok && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        error = path + QStringLiteral(": could not be written");
        ok = false;
    }
    // Covers a failed build as well as a failed rename, so no half-built file stays beside the
    // target.
    if (!ok)
        QFile::remove(temp);
    return ok;
}

} // namespace kiv::db
