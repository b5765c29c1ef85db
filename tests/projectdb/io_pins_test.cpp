// Port, analog, PWM and common pins: every version gate read and written at n-1 and n,
// the conversions that fail, names, duplicates, the input count and the marker row.
#include "tests/projectdb/io_def_fixture.h"
#include "tests/common/recorders.h"

#include <functional>

namespace kivtest {
namespace {

// Checks the readers and savers of the four pin tables against database files made for a chosen
// version. Each test inserts rows with SQL, opens the file, lets a reader fill the global arrays
// and counts, and compares those; several then change the globals, save, close, and query the file
// directly. Tab and its switch helpers let one test body serve all four tables. The arrays, the
// counts and gMCU_HW_DEF are shared global state, so tests set a count to an odd value first where
// they must prove that a reader changed it or left it alone.
enum class Tab { Port, Analog, Pwm, Common };

// The switches over Tab have no default case, so a compiler that checks enum switches can point
// out a new value that was not added. The return after the switch is reached only by a value
// outside the enum.
const char* tableName(Tab t)
{
    switch (t) {
    case Tab::Port: return "PORT_PIN_DEF";
    case Tab::Analog: return "ANALOG_PIN_DEF";
    case Tab::Pwm: return "PWM_PIN_DEF";
    case Tab::Common: return "COMMON_PIN_DEF";
    }
    return "";
}

// The fallback 3 is the status the tests expect from a failed read, so a Tab without a case cannot
// pass as a success.
int16_t readTab(Tab t)
{
    switch (t) {
    case Tab::Port: return DB_ADO_Read_PORT_PIN_DEF_STR();
    case Tab::Analog: return DB_ADO_Read_ANALOG_PIN_DEF_STR();
    case Tab::Pwm: return DB_ADO_Read_PWM_PIN_DEF_STR();
    case Tab::Common: return DB_ADO_Read_COMMON_PIN_DEF_STR();
    }
    return 3;
}

// A save takes its rows from the global array and count, not from an argument. A test therefore
// has to read the table or set the globals before calling this.
int16_t saveTab(Tab t)
{
    switch (t) {
    case Tab::Port: return DB_ADO_Save_PORT_PIN_DEF_STR();
    case Tab::Analog: return DB_ADO_Save_ANALOG_PIN_DEF_STR();
    case Tab::Pwm: return DB_ADO_Save_PWM_PIN_DEF_STR();
    case Tab::Common: return DB_ADO_Save_COMMON_PIN_DEF_STR();
    }
    return 3;
}

// A row that reads without failure at the given version, for a test to change in one column. The
// version has to be that of the file: columns that came later are left out, such as visible in the
// PWM table below 31, because an INSERT that names a missing column fails.
QVariantMap baseRow(Tab t, int version)
{
    switch (t) {
    case Tab::Port: return portRow(QStringLiteral("P1"), QStringLiteral("PORT_A"), QStringLiteral("1"), QStringLiteral("PD_IN"), -1, version);
    case Tab::Analog: return analogRow(QStringLiteral("A1"), QStringLiteral("1"), version);
    case Tab::Pwm: {
        QVariantMap m{{QStringLiteral("name"), QStringLiteral("PWM_1")}, {QStringLiteral("timer_channel"), QStringLiteral("2")}};
        if (version >= 31)
            m[QStringLiteral("visible")] = -1;
        return m;
    }
    case Tab::Common: return {{QStringLiteral("Pin_Type"), QStringLiteral("1")}, {QStringLiteral("Pin_Type_Name"), QStringLiteral("GND")}};
    }
    return {};
}

// Turns numeric fields into text, so that numbers and strings share one QString type for the
// expected values.
QString n(int v) { return QString::number(v); }

// One column of one table and the first version that has it. The row says what goes into the file,
// what the reader makes of it, what the field holds one version earlier, and what a save puts
// back.
struct GateCase {
    const char* label;
    Tab table;
    const char* column;
    int from;
    QVariant stored;
    // Called after the read, so it sees the rows that are in the global array at that moment.
    std::function<QString()> field; // row 0 of the table's array
    QString atOrAbove;
    // The value the reader falls back on when the version has no such column. It is not always
    // empty: visible gives -1 and Toleranz gives 10.
    QString below;
    // Can differ from the stored value, because the cleaned field is saved: "X1.4 // left" goes
    // back as "X1.4".
    QString savedBack; // what the saver writes at `from`
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.label; }

// The stored values are chosen to show how each column is cleaned. Steckerpin, Compare_Value and
// Delay_Time lose a trailing comment, so "100#ms" becomes "100", while Tester_Comment and adc_unit
// keep theirs. The comment column is trimmed, but multiplex_type keeps its blanks. The customer
// rows join name and base_name: "PUMP/P1" once the column exists, "P1/" before, when base_name
// stays empty. The same column can start at different versions: visible at 2 for port and analog
// pins, at 31 for PWM.
const GateCase kGates[] = {
    {"port_comment", Tab::Port, "comment", 2, QStringLiteral(" c "), [] { return gPORT_PIN_DEF[0].comment; }, "c", "", "c"},
    {"port_visible", Tab::Port, "visible", 2, 0, [] { return n(gPORT_PIN_DEF[0].visible); }, "0", "-1", "0"},
    {"port_customer", Tab::Port, "Bezeichnung_Kunde", 4, QStringLiteral("PUMP"),
     [] { return gPORT_PIN_DEF[0].name + u'/' + gPORT_PIN_DEF[0].base_name; }, "PUMP/P1", "P1/", "PUMP"},
    {"port_multiplex", Tab::Port, "multiplex", 11, -1, [] { return n(gPORT_PIN_DEF[0].multiplex); }, "-1", "0", "-1"},
    {"port_inverted", Tab::Port, "inverted", 12, 5, [] { return n(gPORT_PIN_DEF[0].inverted); }, "1", "0", "1"},
    {"port_steckerpin", Tab::Port, "Steckerpin", 13, QStringLiteral("X1.4 // left"), [] { return gPORT_PIN_DEF[0].Steckerpin; }, "X1.4", "", "X1.4"},
    {"port_voltage_hl", Tab::Port, "Voltage_HL", 13, QStringLiteral("5 # v"), [] { return gPORT_PIN_DEF[0].Voltage_HL; }, "5", "", "5"},
    {"port_kal_current", Tab::Port, "Kal_Current_Values", 15, QStringLiteral("1,2"), [] { return gPORT_PIN_DEF[0].Kal_Current_Values; }, "1,2", "", "1,2"},
    {"port_invert_oc", Tab::Port, "Invert_OC", 15, QStringLiteral("1"), [] { return gPORT_PIN_DEF[0].Invert_OC; }, "1", "", "1"},
    {"port_voltage_off", Tab::Port, "Voltage_OFF", 18, QStringLiteral("0.5"), [] { return gPORT_PIN_DEF[0].Voltage_OFF; }, "0.5", "", "0.5"},
    {"port_rueckkanal", Tab::Port, "Stromsenke_Rueckkanal", 20, QStringLiteral("R2"), [] { return gPORT_PIN_DEF[0].Stromsenke_Rueckkanal; }, "R2", "", "R2"},
    {"port_second_pin", Tab::Port, "Second_Pin", 21, QStringLiteral("X2"), [] { return gPORT_PIN_DEF[0].Second_Pin; }, "X2", "", "X2"},
    {"port_multiplex_type", Tab::Port, "multiplex_type", 23, QStringLiteral(" 2 "), [] { return gPORT_PIN_DEF[0].multiplex_type; }, " 2 ", "0", " 2 "},
    {"port_tester_comment", Tab::Port, "Tester_Comment", 25, QStringLiteral("t # x"), [] { return gPORT_PIN_DEF[0].Tester_Comment; }, "t # x", "", "t # x"},
    {"port_nadeladapter", Tab::Port, "Nadeladapter", 13, QStringLiteral("N4"), [] { return gPORT_PIN_DEF[0].Nadeladapter; }, "N4", "", "N4"},
    {"port_voltage_lh", Tab::Port, "Voltage_LH", 13, QStringLiteral("2.5"), [] { return gPORT_PIN_DEF[0].Voltage_LH; }, "2.5", "", "2.5"},
    {"port_compare_value", Tab::Port, "Compare_Value", 15, QStringLiteral("9 //c"), [] { return gPORT_PIN_DEF[0].Compare_Value; }, "9", "", "9"},
    {"port_kal_adc_name", Tab::Port, "Kal_ADC_Name", 15, QStringLiteral("AI_1"), [] { return gPORT_PIN_DEF[0].Kal_ADC_Name; }, "AI_1", "", "AI_1"},
    {"port_kal_eeprom_index", Tab::Port, "Kal_EEPROM_Index", 15, QStringLiteral("12"), [] { return gPORT_PIN_DEF[0].Kal_EEPROM_Index; }, "12", "", "12"},
    {"port_stromsenke", Tab::Port, "Stromsenke_Kanal", 15, QStringLiteral("S1"), [] { return gPORT_PIN_DEF[0].Stromsenke_Kanal; }, "S1", "", "S1"},
    {"port_voltage_on", Tab::Port, "Voltage_ON", 18, QStringLiteral("4.5"), [] { return gPORT_PIN_DEF[0].Voltage_ON; }, "4.5", "", "4.5"},
    {"port_delay_time", Tab::Port, "Delay_Time", 21, QStringLiteral("100#ms"), [] { return gPORT_PIN_DEF[0].Delay_Time; }, "100", "", "100"},
    {"port_supply", Tab::Port, "Supply_Voltage", 31, QStringLiteral("12V//x"), [] { return gPORT_PIN_DEF[0].Supply_Voltage; }, "12V", "", "12V"},

    {"analog_comment", Tab::Analog, "comment", 2, QStringLiteral("c"), [] { return gANALOG_PIN_DEF[0].comment; }, "c", "", "c"},
    {"analog_adc_max", Tab::Analog, "adc_max", 3, QStringLiteral(" 5000 "), [] { return n(gANALOG_PIN_DEF[0].adc_max); }, "5000", "0", "5000"},
    {"analog_customer", Tab::Analog, "Bezeichnung_Kunde", 6, QStringLiteral("TANK"),
     [] { return gANALOG_PIN_DEF[0].name + u'/' + gANALOG_PIN_DEF[0].base_name; }, "TANK/A1", "A1/", "TANK"},
    {"analog_multiplex", Tab::Analog, "multiplex", 6, QStringLiteral("True"), [] { return n(gANALOG_PIN_DEF[0].multiplex); }, "-1", "0", "-1"},
    {"analog_parameter_1", Tab::Analog, "parameter_1", 6, QStringLiteral(" 7"), [] { return gANALOG_PIN_DEF[0].parameter_1; }, " 7", "0", " 7"},
    {"analog_samples", Tab::Analog, "samples", 7, QStringLiteral("4"), [] { return gANALOG_PIN_DEF[0].samples; }, "4", "0", "4"},
    {"analog_toleranz", Tab::Analog, "Toleranz", 13, QStringLiteral("5 // x"), [] { return n(gANALOG_PIN_DEF[0].Toleranz); }, "5", "10", "5"},
    {"analog_steckerpin", Tab::Analog, "Steckerpin", 13, QStringLiteral("X1.4 # c"), [] { return gANALOG_PIN_DEF[0].Steckerpin; }, "X1.4", "", "X1.4"},
    {"analog_adc_unit", Tab::Analog, "adc_unit", 16, QStringLiteral("mV # x"), [] { return gANALOG_PIN_DEF[0].adc_unit; }, "mV # x", "", "mV # x"},
    {"analog_poti", Tab::Analog, "Poti_Value", 20, QStringLiteral("3"), [] { return gANALOG_PIN_DEF[0].Poti_Value; }, "3", "", "3"},
    {"analog_visible", Tab::Analog, "visible", 2, QStringLiteral("false"), [] { return n(gANALOG_PIN_DEF[0].visible); }, "0", "-1", "0"},
    {"analog_multiplex_type", Tab::Analog, "multiplex_type", 6, QStringLiteral("3 "), [] { return gANALOG_PIN_DEF[0].multiplex_type; }, "3 ", "0", "3 "},
    {"analog_parameter_2", Tab::Analog, "parameter_2", 6, QStringLiteral("8"), [] { return gANALOG_PIN_DEF[0].parameter_2; }, "8", "0", "8"},
    {"analog_nadeladapter", Tab::Analog, "Nadeladapter", 13, QStringLiteral("N1"), [] { return gANALOG_PIN_DEF[0].Nadeladapter; }, "N1", "", "N1"},
    {"analog_compare_value", Tab::Analog, "Compare_Value", 13, QStringLiteral("1.2"), [] { return gANALOG_PIN_DEF[0].Compare_Value; }, "1.2", "", "1.2"},
    {"analog_delay_time", Tab::Analog, "Delay_Time", 21, QStringLiteral("50 // ms"), [] { return gANALOG_PIN_DEF[0].Delay_Time; }, "50", "", "50"},
    {"analog_supply", Tab::Analog, "Supply_Voltage", 21, QStringLiteral("24"), [] { return gANALOG_PIN_DEF[0].Supply_Voltage; }, "24", "", "24"},
    {"analog_tester_comment", Tab::Analog, "Tester_Comment", 25, QStringLiteral("a // b"), [] { return gANALOG_PIN_DEF[0].Tester_Comment; }, "a // b", "", "a // b"},
    {"analog_second_pin", Tab::Analog, "Second_Pin", 30, QStringLiteral("X9"), [] { return gANALOG_PIN_DEF[0].Second_Pin; }, "X9", "", "X9"},

    {"pwm_customer", Tab::Pwm, "Bezeichnung_Kunde", 23, QStringLiteral("FAN"),
     [] { return gPWM_PIN_DEF[0].name + u'/' + gPWM_PIN_DEF[0].base_name; }, "FAN/PWM_1", "PWM_1/", "FAN"},
    {"pwm_comment", Tab::Pwm, "comment", 23, QStringLiteral("c"), [] { return gPWM_PIN_DEF[0].comment; }, "c", "", "c"},
    {"pwm_digout_index", Tab::Pwm, "digout_index", 27, QStringLiteral("3"), [] { return gPWM_PIN_DEF[0].digout_index; }, "3", "0", "3"},
    {"pwm_visible", Tab::Pwm, "visible", 31, 0, [] { return n(gPWM_PIN_DEF[0].visible); }, "0", "-1", "0"},

    {"common_ext1", Tab::Common, "Universal_Name_Ext1", 19, QStringLiteral("U1"), [] { return gCOMMON_PIN_DEF[0].Universal_Name_Ext1; }, "U1", "", "U1"},
    {"common_ext3", Tab::Common, "Universal_Name_Ext3", 30, QStringLiteral("U3"), [] { return gCOMMON_PIN_DEF[0].Universal_Name_Ext3; }, "U3", "", "U3"},
    {"common_ext2", Tab::Common, "Universal_Name_Ext2", 19, QStringLiteral("U2"), [] { return gCOMMON_PIN_DEF[0].Universal_Name_Ext2; }, "U2", "", "U2"},
    {"common_ext4", Tab::Common, "Universal_Name_Ext4", 30, QStringLiteral("U4"), [] { return gCOMMON_PIN_DEF[0].Universal_Name_Ext4; }, "U4", "", "U4"},
    {"common_ext5", Tab::Common, "Universal_Name_Ext5", 30, QStringLiteral("U5"), [] { return gCOMMON_PIN_DEF[0].Universal_Name_Ext5; }, "U5", "", "U5"},
    {"common_tester", Tab::Common, "Tester_Comment", 31, QStringLiteral("t // whole"), [] { return gCOMMON_PIN_DEF[0].Tester_Comment; }, "t // whole", "", "t // whole"},
};

// Uses WithParamInterface because the fixture already brings the test base class; TestWithParam
// would add it a second time.
class Gates : public IoDefTest, public ::testing::WithParamInterface<GateCase> {};

// Follows one value through the whole cycle: insert, open, read, compare, save, close, look at the
// file, then open and read again. Both versions around the gate run in the same test.
TEST_P(Gates, ReadAndWrittenFromItsVersionOnly)
{
    const GateCase& c = GetParam();
    // The lowest gate in the table is 2, so the lowest version made here is 1.
    for (int version : {c.from - 1, c.from}) {
        SCOPED_TRACE(version);
        // The fixture numbers its folders, so the second version gets a new file and not the one
        // left by the first.
        const QString path = ioDef(version);
        QVariantMap row = baseRow(c.table, version);
        // Below the gate the column is left out of the INSERT, and the expected value then comes
        // from the reader alone.
        if (version >= c.from)
            row[QString::fromLatin1(c.column)] = c.stored;
        insert(path, QString::fromLatin1(tableName(c.table)), row);
        ASSERT_EQ(open(path), 0) << lastProcedureErrorText();
        ASSERT_EQ(readTab(c.table), 0) << lastProcedureErrorText();
        EXPECT_EQ(c.field(), version >= c.from ? c.atOrAbove : c.below);
        // Copies all four arrays by value, since the second read below overwrites the globals.
        // Comparing all four also shows a save or read that disturbs another table's array.
        const auto pinsBefore = std::make_tuple(gPORT_PIN_DEF, gANALOG_PIN_DEF, gPWM_PIN_DEF, gCOMMON_PIN_DEF);
        ASSERT_EQ(saveTab(c.table), 0) << lastProcedureErrorText();
        // Closed before the raw query, which opens the file with a connection of its own.
        DB_ADO_Close_CANDP_IODEF();
        // Below the gate there is no stored value to compare; the round trip that follows still
        // runs.
        if (version >= c.from) {
            EXPECT_EQ(column(path, QString::fromLatin1(tableName(c.table)), QString::fromLatin1(c.column)), QStringList{c.savedBack});
        }
        // Read back, the tables are the same.
        ASSERT_EQ(open(path), 0);
        ASSERT_EQ(readTab(c.table), 0) << lastProcedureErrorText();
        // Compares cleaned values with cleaned values: "5 # v" was read as "5" and saved as "5",
        // so the second read must give "5" again.
        EXPECT_TRUE(pinsBefore == std::make_tuple(gPORT_PIN_DEF, gANALOG_PIN_DEF, gPWM_PIN_DEF, gCOMMON_PIN_DEF));
        DB_ADO_Close_CANDP_IODEF();
    }
}

// The labels become test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(IoDef, Gates, ::testing::ValuesIn(kGates),
                         [](const auto& info) { return std::string(info.param.label); });

// Column values that read or fail.
struct ValueCase {
    // Becomes the test name, with the same limits as the gate labels.
    const char* label;
    Tab table;
    const char* column;
    QVariant stored; // Null: the column left empty
    // 0 when the row reads, 3 when the value makes the whole read fail.
    int16_t status;
    // Left null in the failing rows, so it may be called only when status is 0.
    std::function<QString()> field;
    QString expected;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

// Columns treat a missing or odd value differently. An empty visible or multiplex fails the read,
// as does a word such as "abc", but "false" gives 0 and 1 gives -1. The column inverted accepts
// "x" as 0. An empty port becomes PORT_A and an empty bit 0. An empty adc_max is 0 while the word
// "max" fails. Toleranz fails when empty, and "// x" fails too, since nothing is left once the
// comment is cut.
const ValueCase kValues[] = {
    {"port_visible_empty", Tab::Port, "visible", QString(), 3, nullptr, {}},
    {"port_visible_null", Tab::Port, "visible", QVariant(), 3, nullptr, {}},
    {"port_visible_word", Tab::Port, "visible", QStringLiteral("abc"), 3, nullptr, {}},
    {"port_visible_minus_one", Tab::Port, "visible", QStringLiteral("-1"), 0, [] { return n(gPORT_PIN_DEF[0].visible); }, "-1"},
    {"port_visible_false", Tab::Port, "visible", QStringLiteral("false"), 0, [] { return n(gPORT_PIN_DEF[0].visible); }, "0"},
    {"port_visible_one", Tab::Port, "visible", 1, 0, [] { return n(gPORT_PIN_DEF[0].visible); }, "-1"},
    {"port_multiplex_null", Tab::Port, "multiplex", QVariant(), 3, nullptr, {}},
    {"port_inverted_minus", Tab::Port, "inverted", -1, 0, [] { return n(gPORT_PIN_DEF[0].inverted); }, "-1"},
    {"port_inverted_text", Tab::Port, "inverted", QStringLiteral("x"), 0, [] { return n(gPORT_PIN_DEF[0].inverted); }, "0"},
    {"port_port_empty", Tab::Port, "port", QString(), 0, [] { return gPORT_PIN_DEF[0].port + u'.' + gPORT_PIN_DEF[0].bit; }, "PORT_A.1"},
    {"port_bit_empty", Tab::Port, "bit", QVariant(), 0, [] { return gPORT_PIN_DEF[0].port + u'.' + gPORT_PIN_DEF[0].bit; }, "PORT_A.0"},
    {"port_customer_blanks", Tab::Port, "Bezeichnung_Kunde", QStringLiteral("   "), 0,
     [] { return gPORT_PIN_DEF[0].name + u'/' + gPORT_PIN_DEF[0].base_name + u'/' + gPORT_PIN_DEF[0].Bezeichnung_Kunde; }, "P1//"},
    {"port_multiplex_type_empty", Tab::Port, "multiplex_type", QVariant(), 0, [] { return gPORT_PIN_DEF[0].multiplex_type; }, "0"},
    {"analog_toleranz_empty", Tab::Analog, "Toleranz", QVariant(), 3, nullptr, {}},
    {"analog_toleranz_comment_only", Tab::Analog, "Toleranz", QStringLiteral("// x"), 3, nullptr, {}},
    {"analog_adc_max_empty", Tab::Analog, "adc_max", QVariant(), 0, [] { return n(gANALOG_PIN_DEF[0].adc_max); }, "0"},
    {"analog_adc_max_word", Tab::Analog, "adc_max", QStringLiteral("max"), 3, nullptr, {}},
    {"analog_multiplex_empty", Tab::Analog, "multiplex", QVariant(), 3, nullptr, {}},
    {"analog_samples_empty", Tab::Analog, "samples", QVariant(), 0, [] { return gANALOG_PIN_DEF[0].samples; }, "0"},
    {"pwm_digout_index_empty", Tab::Pwm, "digout_index", QVariant(), 0, [] { return gPWM_PIN_DEF[0].digout_index; }, "0"},
    {"pwm_visible_empty", Tab::Pwm, "visible", QVariant(), 3, nullptr, {}},
};

class Values : public IoDefTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(Values, ReadOrFail)
{
    const ValueCase& c = GetParam();
    // Version 33 is at or above every gate tested here, so each column in the list exists.
    const QString path = ioDef(33);
    QVariantMap row = baseRow(c.table, 33);
    // Replaces the base row's value when it has this column, otherwise adds it. The rest of the
    // row stays readable, so a failure comes from this column.
    row[QString::fromLatin1(c.column)] = c.stored;
    insert(path, QString::fromLatin1(tableName(c.table)), row);
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(readTab(c.table), c.status);
    if (c.status == 0) {
        // Calling an empty std::function throws, hence the check of the status first.
        EXPECT_EQ(c.field(), c.expected);
    }
    else
        EXPECT_FALSE(kivtest::lastProcedureError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(IoDef, Values, ::testing::ValuesIn(kValues), [](const auto& info) { return std::string(info.param.label); });

TEST(StripComment, CutsAtTheFirstSlashesElseTheFirstHash)
{
    // The slashes are looked for first in the whole text, even when a hash stands before them: "a
    // # b // c" is cut at the slashes and keeps "a # b". Only a text without slashes is cut at the
    // hash. What remains is trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"a // b # c", "a"}, {"# x", ""}, {"a # b // c", "a # b"}, {"", ""}, {"  x  ", "x"}, {"//", ""}, {"a#b", "a"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Strip_Comment(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(ColumnDefaultText, OnePairOfQuotesGoesAndFlagsReadTheLeadingNumber)
{
    using kiv::projectdb::TextSource;
    // Blanks around the text go, then one matching pair of quotes: "'two'" inside double quotes
    // keeps its single quotes, and a lone quote stays because it has no partner. For the flag, a
    // leading number other than 0 gives -1, so "5" is -1, while "yes" has no number and gives 0.
    const struct {
        QVariant stored;
        const char* text;
        int16_t flag;
    } cases[] = {
        {QStringLiteral("0"), "0", 0},           {QStringLiteral("-1"), "-1", -1},     {QStringLiteral("yes"), "yes", 0},
        {QVariant(), "", 0},                     {QStringLiteral("\"NEW_IO\""), "NEW_IO", 0}, {QStringLiteral("'x'"), "x", 0},
        {QStringLiteral("\"'two'\""), "'two'", 0}, {QStringLiteral(" 5 "), "5", -1},  {QStringLiteral("\""), "\"", 0},
    };
    for (const auto& c : cases) {
        const QString t = kiv::projectdb::columnDefaultText(c.stored);
        EXPECT_EQ(t, QString::fromLatin1(c.text)) << c.text;
        // Takes the cleaned text, not the stored value, so the flag is judged without the outer
        // quotes and blanks.
        EXPECT_EQ(kiv::projectdb::flagFromText(t, "f", TextSource::ColumnDefault), c.flag) << c.text;
    }
}

using PortPins = IoDefTest;

TEST_F(PortPins, InputCountIsOneMoreThanTheLastExactInputRow)
{
    struct Case {
        QStringList directions;
        int inputs;
    };
    // In the first case the last PD_IN is row 3, so the count is 4 although only three rows are
    // inputs: it is an upper bound for the row index, and output rows can lie below it. The
    // comparison is exact, so "pd_in" in row 1 is ignored and the last input is row 0.
    const Case cases[] = {
        {{"PD_IN", "PD_IN", "PD_OUT", "PD_IN"}, 4},
        {{"PD_OUT", "PD_OUT"}, 0},
        {{"PD_IN", "pd_in"}, 1},
    };
    for (const Case& c : cases) {
        const QString path = ioDef(33);
        for (int i = 0; i < c.directions.size(); ++i)
            insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("P%1").arg(i), QStringLiteral("PORT_A"), n(i), c.directions[i]));
        // Set to 9 so that the case without inputs proves the reader writes 0 and does not just
        // leave the count alone.
        gPORT_INPUT_PIN_Count = 9;
        ASSERT_EQ(open(path), 0);
        ASSERT_EQ(DB_ADO_Read_PORT_PIN_DEF_STR(), 0);
        EXPECT_EQ(gPORT_INPUT_PIN_Count, c.inputs) << c.directions.join(u',').toStdString();
        // This count covers all rows, whatever their direction.
        EXPECT_EQ(gPORT_PIN_DEF_Count, c.directions.size());
        DB_ADO_Close_CANDP_IODEF();
    }
}

TEST_F(PortPins, OnlyALaterHiddenPlainRowIsADuplicate)
{
    struct Row {
        const char* name;
        int visible;
        int multiplex;
        const char* direction;
    };
    struct Case {
        const char* label;
        std::vector<Row> rows;
        // One expected flag for each row, in row order; -1 marks a duplicate.
        std::vector<int16_t> duplicates;
    };
    // The cases change one condition at a time. A row is marked when it is hidden, an earlier
    // visible row has the same pin and direction, and neither of the two is multiplexed. Order
    // matters: with the hidden row first, neither is marked. The visible row itself keeps 0.
    const Case cases[] = {
        {"visible_then_hidden", {{"A", -1, 0, "PD_IN"}, {"B", 0, 0, "PD_IN"}}, {0, -1}},
        {"hidden_then_visible", {{"B", 0, 0, "PD_IN"}, {"A", -1, 0, "PD_IN"}}, {0, 0}},
        {"first_multiplexed", {{"A", -1, -1, "PD_IN"}, {"B", 0, 0, "PD_IN"}}, {0, 0}},
        {"second_multiplexed", {{"A", -1, 0, "PD_IN"}, {"B", 0, -1, "PD_IN"}}, {0, 0}},
        {"both_visible", {{"A", -1, 0, "PD_IN"}, {"B", -1, 0, "PD_IN"}}, {0, 0}},
        {"other_direction", {{"A", -1, 0, "PD_IN"}, {"B", 0, 0, "PD_OUT"}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = ioDef(33);
        const QString analogPath = path;
        // Each row goes into both tables, with the same port and bit in one and the same channel
        // in the other. Only the flags and the direction can then decide, and both readers must
        // come to the same answer.
        for (const Row& r : c.rows) {
            QVariantMap m = portRow(QString::fromLatin1(r.name), QStringLiteral("PORT_B"), QStringLiteral("3"), QString::fromLatin1(r.direction), r.visible);
            // Overrides the 0 that portRow sets.
            m[QStringLiteral("multiplex")] = r.multiplex;
            insert(path, QStringLiteral("PORT_PIN_DEF"), m);
            QVariantMap a = analogRow(QString::fromLatin1(r.name), QStringLiteral("3"));
            a[QStringLiteral("visible")] = r.visible;
            a[QStringLiteral("multiplex")] = r.multiplex;
            a[QStringLiteral("direction")] = QString::fromLatin1(r.direction);
            insert(path, QStringLiteral("ANALOG_PIN_DEF"), a);
        }
        ASSERT_EQ(open(path), 0);
        ASSERT_EQ(DB_ADO_Read_PORT_PIN_DEF_STR(), 0);
        ASSERT_EQ(DB_ADO_Read_ANALOG_PIN_DEF_STR(), 0);
        // Runs over the expected flags, so a case has to list one for each of its rows.
        for (size_t i = 0; i < c.duplicates.size(); ++i) {
            EXPECT_EQ(gPORT_PIN_DEF[i].duplicate, c.duplicates[i]) << "port row " << i;
            EXPECT_EQ(gANALOG_PIN_DEF[i].duplicate, c.duplicates[i]) << "analog row " << i;
        }
        DB_ADO_Close_CANDP_IODEF();
    }
}

TEST_F(PortPins, CustomerNamesAreStoredOnlyWhenBothNamesAreSet)
{
    // Row 0 has both names; row 1 starts with Bezeichnung alone and gets its customer name in
    // memory.
    const QString path = ioDef(33);
    QVariantMap a = portRow(QStringLiteral("DO_1"));
    a[QStringLiteral("Bezeichnung_Kunde")] = QStringLiteral("PUMP");
    insert(path, QStringLiteral("PORT_PIN_DEF"), a);
    insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("DO_2")));
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(DB_ADO_Read_PORT_PIN_DEF_STR(), 0);
    // A changed name of a pin with a customer name is not stored; an empty Bezeichnung
    // with a customer name stores the customer name as Bezeichnung.
    gPORT_PIN_DEF[0].name = QStringLiteral("CHANGED");
    gPORT_PIN_DEF[1].base_name.clear();
    gPORT_PIN_DEF[1].Bezeichnung_Kunde = QStringLiteral("LAMP");
    gPORT_PIN_DEF[1].name = QStringLiteral("LAMP");
    ASSERT_EQ(DB_ADO_Save_PORT_PIN_DEF_STR(), 0);
    DB_ADO_Close_CANDP_IODEF();
    // DO_1 comes from base_name, not from the changed name. Row 1 has no base_name, so LAMP takes
    // its place.
    EXPECT_EQ(column(path, QStringLiteral("PORT_PIN_DEF"), QStringLiteral("Bezeichnung")), (QStringList{"DO_1", "LAMP"}));
    // The fixture writes "<null>" for an SQL NULL, which keeps it apart from an empty text: LAMP
    // is not stored a second time here.
    EXPECT_EQ(column(path, QStringLiteral("PORT_PIN_DEF"), QStringLiteral("Bezeichnung_Kunde")), (QStringList{"PUMP", "<null>"}));
}

TEST_F(PortPins, BelowVersionTwoEveryRowIsVisibleAndNoneIsADuplicate)
{
    const QString path = ioDef(1);
    // The visible argument 0 never reaches the file, because portRow leaves that column out below
    // version 2. Both rows name the same port, bit and direction, so only the assumed visible -1
    // keeps the second from being a duplicate.
    insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("A"), QStringLiteral("PORT_A"), QStringLiteral("1"), QStringLiteral("PD_IN"), 0, 1));
    insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("B"), QStringLiteral("PORT_A"), QStringLiteral("1"), QStringLiteral("PD_IN"), 0, 1));
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(DB_ADO_Read_PORT_PIN_DEF_STR(), 0);
    ASSERT_EQ(gPORT_PIN_DEF_Count, 2);
    for (const auto& p : gPORT_PIN_DEF) {
        EXPECT_EQ(p.visible, -1);
        EXPECT_EQ(p.duplicate, 0);
        EXPECT_TRUE(p.comment.isEmpty());
    }
}

// A table without rows leaves the rows and counts of the module read before.
TEST_F(PortPins, AnEmptyTableKeepsTheEarlierRowsAndCounts)
{
    // Five rows in three tables, so that all the counts have a value that the empty file could
    // wrongly clear.
    const QString full = ioDef(33);
    for (int i = 0; i < 5; ++i) {
        insert(full, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("P%1").arg(i), QStringLiteral("PORT_A"), n(i)));
        insert(full, QStringLiteral("ANALOG_PIN_DEF"), analogRow(QStringLiteral("A%1").arg(i), n(i)));
        insert(full, QStringLiteral("PWM_PIN_DEF"), {{QStringLiteral("name"), QStringLiteral("W%1").arg(i)}, {QStringLiteral("visible"), -1}});
    }
    ASSERT_EQ(open(full), 0);
    ASSERT_EQ(DB_ADO_Read_PORT_PIN_DEF_STR(), 0);
    ASSERT_EQ(DB_ADO_Read_ANALOG_PIN_DEF_STR(), 0);
    ASSERT_EQ(DB_ADO_Read_PWM_PIN_DEF_STR(), 0);
    ASSERT_EQ(gPORT_PIN_DEF_Count, 5);
    // All five port rows are PD_IN, so the last input is row 4 and the count is 5.
    ASSERT_EQ(gPORT_INPUT_PIN_Count, 5);
    DB_ADO_Close_CANDP_IODEF();
    ASSERT_EQ(open(ioDef(33)), 0);
    // An empty table is a success here, and the rows still in memory belong to the file closed
    // before. Neither the status nor the count tells a caller that the new table had no rows.
    EXPECT_EQ(DB_ADO_Read_PORT_PIN_DEF_STR(), 0);
    EXPECT_EQ(DB_ADO_Read_ANALOG_PIN_DEF_STR(), 0);
    EXPECT_EQ(DB_ADO_Read_PWM_PIN_DEF_STR(), 0);
    EXPECT_EQ(gPORT_PIN_DEF_Count, 5);
    EXPECT_EQ(gPORT_INPUT_PIN_Count, 5);
    EXPECT_EQ(gANALOG_PIN_DEF_Count, 5);
    EXPECT_EQ(gPWM_PIN_DEF_Count, 5);
    // The size is asserted before element 4 is used, since a shorter array would make the index
    // invalid.
    ASSERT_EQ(gPORT_PIN_DEF.size(), 5u);
    EXPECT_EQ(gPORT_PIN_DEF[4].name, QStringLiteral("P4"));
    ASSERT_EQ(gANALOG_PIN_DEF.size(), 5u);
    EXPECT_EQ(gANALOG_PIN_DEF[4].name, QStringLiteral("A4"));
    ASSERT_EQ(gPWM_PIN_DEF.size(), 5u);
    EXPECT_EQ(gPWM_PIN_DEF[4].name, QStringLiteral("W4"));
}

TEST_F(PortPins, AFailedReadKeepsCountAndRowsInStep)
{
    const QString path = ioDef(33);
    insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("P0")));
    insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("P1")));
    // The third row is the faulty one, so two good rows are read before the failure.
    QVariantMap bad = portRow(QStringLiteral("P2"));
    bad[QStringLiteral("visible")] = QStringLiteral("abc");
    insert(path, QStringLiteral("PORT_PIN_DEF"), bad);
    // A wrong count to begin with, so that the 2 below must come from the reader.
    gPORT_PIN_DEF_Count = 7;
    ASSERT_EQ(open(path), 0);
    // The read stops at the bad row but keeps the two before it. Count and input count describe
    // those two, so code that loops up to the count stays within the rows that were read.
    EXPECT_EQ(DB_ADO_Read_PORT_PIN_DEF_STR(), 3);
    EXPECT_EQ(gPORT_PIN_DEF_Count, 2);
    EXPECT_EQ(gPORT_INPUT_PIN_Count, 2);
    EXPECT_EQ(gPORT_PIN_DEF[1].name, QStringLiteral("P1"));
}

TEST_F(PortPins, ClosedDatabasesReadAndWriteNothing)
{
    // No file is open in this test; the 4 shows that a refused read leaves the count alone.
    gPORT_PIN_DEF_Count = 4;
    for (Tab t : {Tab::Port, Tab::Analog, Tab::Pwm, Tab::Common}) {
        EXPECT_EQ(readTab(t), 3);
        EXPECT_EQ(saveTab(t), 3);
    }
    EXPECT_EQ(gPORT_PIN_DEF_Count, 4);
}

TEST_F(PortPins, SavingCountZeroEmptiesTheTable)
{
    const QString path = ioDef(33);
    insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("P0")));
    insert(path, QStringLiteral("ANALOG_PIN_DEF"), analogRow(QStringLiteral("A0")));
    insert(path, QStringLiteral("COMMON_PIN_DEF"), baseRow(Tab::Common, 33));
    ASSERT_EQ(open(path), 0);
    // No reader has run, so the savers work from the counts alone. A count of 0 removes the row
    // that is in each table. PWM is left out because its count 0 still writes one row.
    gPORT_PIN_DEF_Count = gANALOG_PIN_DEF_Count = gCOMMON_PIN_DEF_Count = 0;
    EXPECT_EQ(DB_ADO_Save_PORT_PIN_DEF_STR(), 0);
    EXPECT_EQ(DB_ADO_Save_ANALOG_PIN_DEF_STR(), 0);
    EXPECT_EQ(DB_ADO_Save_COMMON_PIN_DEF_STR(), 0);
    // Closed first, as the raw connection below opens the same file.
    DB_ADO_Close_CANDP_IODEF();
    RawSql raw(path);
    for (const char* t : {"PORT_PIN_DEF", "ANALOG_PIN_DEF", "COMMON_PIN_DEF"})
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))).toInt(), 0) << t;
}

using PwmPins = IoDefTest;

TEST_F(PwmPins, TheMarkerRowAloneCountsAsNoOutputs)
{
    // The name marks this row; the reader treats it specially only when it is the sole row of the
    // table.
    const QVariantMap marker{{QStringLiteral("name"), QStringLiteral("OS_PWM_PIN_MAX")}, {QStringLiteral("visible"), -1}};
    const QString alone = ioDef(33);
    insert(alone, QStringLiteral("PWM_PIN_DEF"), marker);
    ASSERT_EQ(open(alone), 0);
    ASSERT_EQ(DB_ADO_Read_PWM_PIN_DEF_STR(), 0);
    // The count says 0, but the row stays in the array, so the size of the array and the count
    // differ here. Loops have to go by the count.
    EXPECT_EQ(gPWM_PIN_DEF_Count, 0);
    EXPECT_EQ(gPWM_PIN_DEF[0].name, QStringLiteral("OS_PWM_PIN_MAX"));
    DB_ADO_Close_CANDP_IODEF();

    const QString two = ioDef(33);
    insert(two, QStringLiteral("PWM_PIN_DEF"), marker);
    insert(two, QStringLiteral("PWM_PIN_DEF"), baseRow(Tab::Pwm, 33));
    ASSERT_EQ(open(two), 0);
    ASSERT_EQ(DB_ADO_Read_PWM_PIN_DEF_STR(), 0);
    // With a second row present the marker is counted like any other, so the result is 2 and not
    // 1.
    EXPECT_EQ(gPWM_PIN_DEF_Count, 2);
    // Count 0 saves the marker row alone, init 0.
    gPWM_PIN_DEF_Count = 0;
    ASSERT_EQ(DB_ADO_Save_PWM_PIN_DEF_STR(), 0);
    DB_ADO_Close_CANDP_IODEF();
    // Both earlier rows are gone and a single marker row is written in their place, unlike the
    // port table, which count 0 leaves empty.
    EXPECT_EQ(column(two, QStringLiteral("PWM_PIN_DEF"), QStringLiteral("name")), QStringList{"OS_PWM_PIN_MAX"});
    EXPECT_EQ(column(two, QStringLiteral("PWM_PIN_DEF"), QStringLiteral("init")), QStringList{"0"});
    // The saved marker row reads back: the file stays loadable.
    ASSERT_EQ(open(two), 0);
    // Set to 5 to show that the marker row brings the count back to 0. A table with no row at all
    // would have kept the 5.
    gPWM_PIN_DEF_Count = 5;
    EXPECT_EQ(DB_ADO_Read_PWM_PIN_DEF_STR(), 0);
    EXPECT_EQ(gPWM_PIN_DEF_Count, 0);
    DB_ADO_Close_CANDP_IODEF();
}

TEST_F(PwmPins, BelowVersionSixNothingIsReadOrWritten)
{
    gPWM_PIN_DEF_Count = 3;
    ASSERT_EQ(open(ioDef(5)), 0);
    EXPECT_EQ(DB_ADO_Read_PWM_PIN_DEF_STR(), 0);
    // Below the gate the reader sets the count to 0, where an empty table at version 33 keeps it.
    EXPECT_EQ(gPWM_PIN_DEF_Count, 0);
    gPWM_PIN_DEF_Count = 1;
    // The array gets as many rows as the count says. The save then has a row it could write and
    // still returns 0 at this version.
    gPWM_PIN_DEF.assign(1, PWM_PIN_DEF_STR{});
    EXPECT_EQ(DB_ADO_Save_PWM_PIN_DEF_STR(), 0);
}

TEST_F(PwmPins, AVersionSixFileWithoutTheTableFails)
{
    // Version 22 is above the gate at 6, so the reader expects the table that was left out here.
    const QString path = ioDef(22, {.leaveOut = {QStringLiteral("PWM_PIN_DEF")}});
    // The missing table does not stop the open; it shows only when the table is read.
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(DB_ADO_Read_PWM_PIN_DEF_STR(), 3);
}

using CommonPins = IoDefTest;

TEST_F(CommonPins, BelowVersionFifteenThereAreNone)
{
    gCOMMON_PIN_DEF_Count = 3;
    // Version 14 is the last one below the gate for common pins.
    ASSERT_EQ(open(ioDef(14)), 0);
    EXPECT_EQ(DB_ADO_Read_COMMON_PIN_DEF_STR(), 0);
    EXPECT_EQ(gCOMMON_PIN_DEF_Count, 0);
    // As with the PWM pins, a row is ready to be saved, and the save returns 0 for a version
    // without the table.
    gCOMMON_PIN_DEF_Count = 1;
    gCOMMON_PIN_DEF.assign(1, COMMON_PIN_DEF_STR{});
    EXPECT_EQ(DB_ADO_Save_COMMON_PIN_DEF_STR(), 0);
}

TEST_F(CommonPins, AnEmptyTableGivesCountZero)
{
    gCOMMON_PIN_DEF_Count = 3;
    ASSERT_EQ(open(ioDef(33)), 0);
    EXPECT_EQ(DB_ADO_Read_COMMON_PIN_DEF_STR(), 0);
    // Differs from the other three tables, which keep the earlier count when they find no rows.
    EXPECT_EQ(gCOMMON_PIN_DEF_Count, 0);
}

TEST_F(CommonPins, AVersionThatIsNoNumberFails)
{
    const QString path = ioDef(33);
    // Gives the port reader a row to gate. The PWM and common tables stay empty and still fail, so
    // those two readers check the version before they look for rows.
    insert(path, QStringLiteral("PORT_PIN_DEF"), portRow(QStringLiteral("P0")));
    ASSERT_EQ(open(path), 0);
    // Changed after the open, so that the readers meet the bad text and not the opener. "33a" is
    // refused as a whole; its leading 33 is not used.
    gMCU_HW_DEF.DB_Version = QStringLiteral("33a");
    for (Tab t : {Tab::Port, Tab::Analog, Tab::Pwm, Tab::Common})
        EXPECT_EQ(readTab(t), t == Tab::Analog ? 0 : 3) << tableName(t); // the empty analog table has no row to gate
}

} // namespace
} // namespace kivtest
