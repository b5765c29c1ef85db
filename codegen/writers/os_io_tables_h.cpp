/*
 * Builds the lines of a C header with the pin, analog, PWM and index enums and the row structs of
 * the pin tables, and separately the hardware code texts with base names swapped for customer
 * names. osIoTablesHText runs its refusals first and only then appends the header's sections, in a
 * fixed order, to one QStringList. The enums and the list of names checked for repeats come from
 * the same helpers, pinEntries and pwmEntries, so a change there reaches both. The hardware code
 * takes two steps: renamedHardwareCode changes the texts, hardwareCodeFileText lays them out.
 */
#include "codegen/writers/os_io_tables_text.h"

#include "codegen/name_check.h"
#include "codegen/writers/table_names.h"

#include "projectdb/left_align_text.h"
#include "projectdb/dbaccess/db_fields.h"

#include <QRegularExpression>
#include <cmath>

namespace kiv::codegen {

namespace {

// One enumerator; last has no effect but to drop the comma after the name.
struct EnumEntry {
    QString name;
    bool last = false; // taken from the last row of its list
};

// Needs at least one entry, as C has no empty enum; the callers put in a placeholder or write a
// comment line instead.
void appendEnum(QStringList& out, const std::vector<EnumEntry>& entries)
{
    out << QStringLiteral("enum {");
    for (size_t i = 0; i < entries.size(); ++i) {
        int16_t ov = 0;
        QString line = Left_Align_Text(entries[i].name, 22, ov);
        // Tested before last, so a list with a single entry comes out as "NAME =0," and keeps its
        // comma.
        if (i == 0)
            line += QStringLiteral("=0,");
        else if (!entries[i].last)
            line += QStringLiteral(",");
        out << line;
    }
    out << QStringLiteral("};");
}

// Serves the port and the analog rows, which both have name and duplicate. Rows marked as
// duplicates are left out, so a pin listed twice is declared once.
template <typename Rows>
std::vector<EnumEntry> pinEntries(const Rows& rows, const QString& emptyName)
{
    std::vector<EnumEntry> e;
    // last is judged by the position in rows, not in e: if the third of three rows is a duplicate,
    // neither of the two entries is marked and the enum ends with a comma.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].duplicate == 0)
            e.push_back({rows[i].name, i + 1 == rows.size()});
    if (rows.empty())
        e.push_back({emptyName, false});
    return e;
}

// The order matters because an enumerator's value is its position in the enum, and it has to match
// the position of the row in the named table.
void appendNamesDoc(QStringList& out, const QString& title, const QString& what, const QString& table)
{
    appendDocBlock(out, QStringLiteral("io"), title,
                   {what, QStringLiteral("IMPORTANT: The order of the pins has to be the same as"), QStringLiteral("in #") + table + "!"});
}

// An empty list gives a comment line in place of the enum; the spacing after it is the same in
// both cases.
void appendIndexList(QStringList& out, const QString& kind, const NameList& names)
{
    appendDocBlock(out, QStringLiteral("io"), QStringLiteral("List of ") + kind,
                   {QStringLiteral("Enum for ") + kind + QStringLiteral(" instead of numbers")});
    if (names.empty()) {
        out << QString() << QStringLiteral("// Nothing defined");
    } else {
        std::vector<EnumEntry> e;
        for (size_t i = 0; i < names.size(); ++i)
            e.push_back({names[i], i + 1 == names.size()});
        appendEnum(out, e);
    }
    appendEmpty(out, 2);
}

// Unlike pinEntries this has no duplicate filter: each PWM row becomes an enumerator, and a
// repeated name is left for refuseRepeatedName to see.
std::vector<EnumEntry> pwmEntries(const CodegenInput& in)
{
    std::vector<EnumEntry> pwm;
    for (size_t i = 0; i < in.pwms.size(); ++i)
        pwm.push_back({in.pwms[i].name, i + 1 == in.pwms.size()});
    if (pwm.empty())
        pwm.push_back({QStringLiteral("OS_PWM_PIN_MAX"), false});
    return pwm;
}

} // namespace

// Separator rows and placeholders are included on purpose: all these enums share one C scope,
// where a name may be declared once. With no PWM rows, an index name OS_PWM_PIN_MAX therefore
// appears twice in this list.
QStringList ioEnumerators(const CodegenInput& in)
{
    QStringList names;
    for (const auto& list : {pinEntries(in.ports, QStringLiteral("OS_PORT_PIN_MAX")),
                             pinEntries(in.analogs, QStringLiteral("OS_ANALOG_PIN_MAX")), pwmEntries(in)})
        for (const EnumEntry& e : list)
            names << e.name;
    for (const NameList* list : {&in.eepromNames, &in.uservarNames})
        for (const QString& n : *list)
            names << n;
    return names;
}

// Walks the rows themselves instead of the enum entries, so the placeholders of empty tables stay
// out. Separator rows are skipped because tableOwnNames counts them among the tables' own names,
// and they would clash with themselves.
QStringList ioUserNames(const CodegenInput& in)
{
    QStringList names;
    for (const PORT_PIN_DEF_STR& p : in.ports)
        if (p.duplicate == 0 && !isPortSeparatorName(p.name))
            names << p.name;
    for (const ANALOG_PIN_DEF_STR& a : in.analogs)
        if (a.duplicate == 0 && a.name != QLatin1String(kAnalogSeparatorName))
            names << a.name;
    for (const PWM_PIN_DEF_STR& p : in.pwms)
        if (p.name != QLatin1String(kPwmSeparatorName))
            names << p.name;
    for (const NameList* list : {&in.eepromNames, &in.uservarNames})
        for (const QString& n : *list)
            names << n;
    return names;
}

// If a check refuses, t is returned before any line of the header is appended; the overflow check
// puts its reason in t.error.
GeneratedText osIoTablesHText(const CodegenInput& in, NameGate gate)
{
    GeneratedText t;
    QStringList& out = t.lines;
    // Runs for both gates, since a repeated enumerator breaks the header whoever supplied the
    // name.
    if (refuseRepeatedName(ioEnumerators(in), t))
        return t;
    // The gate has to be tested first: tableOwnNames calls this function again with
    // NameGate::Skip, and without the short circuit the two would call each other without end.
    if (gate == NameGate::Refuse && refuseUnusableName(ioUserNames(in), tableOwnNames(in), t))
        return t;

    // Finds the highest index of the port rows, rounded to a whole number; a value of 12.5 gives
    // 12, as nearbyint by default rounds halves to even. Starting from 0 means that negative
    // values have no influence.
    double m = 0;
    for (const PORT_PIN_DEF_STR& p : in.ports) {
        if (p.Kal_EEPROM_Index.isEmpty())
            continue;
        const double v = kiv::db::leadingNumber(p.Kal_EEPROM_Index);
        if (v > m)
            m = std::nearbyint(v);
    }
    // The size macro below is m + 15 and has to stay within a signed 16-bit value, so 32752 is the
    // highest index accepted. Checked on the double, before the conversion to int.
    if (m + 15 > 32767) {
        t.error = QStringLiteral("Overflow: Kal_EEPROM_Index ") + QString::number(m, 'f', 0);
        return t;
    }

    appendHeaderHead(out, QStringLiteral("_OS_IO_TABLES_H_"), QStringLiteral("os_io_tables.h"),
                     QStringLiteral("*   \\brief    Tables for definitions of I/O ports and their properties"),
                     QStringLiteral("*   \\defgroup Name      io"), in.date);
    appendEmpty(out, 2);
    out << QStringLiteral("#include \"bios_base.h\"") << QStringLiteral("#include \"os_io.h\"") << QString()
        << QStringLiteral("#define OSC_CLK_4MHZ 0") << QStringLiteral("#define OSC_CLK_8MHZ 1");
    appendEmpty(out, 2);

    appendNamesDoc(out, QStringLiteral("List of used pin names"), QStringLiteral("All the used pin names are inserted in this table."),
                   QStringLiteral("os_port_pin"));
    appendEnum(out, pinEntries(in.ports, QStringLiteral("OS_PORT_PIN_MAX")));
    appendEmpty(out, 4);
    out << QStringLiteral("typedef struct {") << QStringLiteral("  uint16 name;") << QStringLiteral("  uint16 port;")
        << QStringLiteral("  uint8 bit;") << QStringLiteral("  uint8 direction;") << QStringLiteral("  uint8 pullup;")
        << QStringLiteral("  uint8 pull_enable;") << QStringLiteral("  uint8 int_edge;") << QStringLiteral("  uint8 int_enable;")
        << QStringLiteral("  uint8 value;") << QStringLiteral("  uint8 hi_entprell_cnt;") << QStringLiteral("  uint8 lo_entprell_cnt;");
    // Struct members depend on the feature level: at level 3 the port struct has multiplex but not
    // inverted, at level 4 it has both. The table rows have to be written for the same level, or
    // their values land in the wrong members.
    if (in.featureLevel >= 2)
        out << QStringLiteral("  uint8 multiplex;");
    if (in.featureLevel >= 4)
        out << QStringLiteral("  uint8 inverted;");
    out << QStringLiteral("}os_port_pin_def;") << QString() << QStringLiteral("extern const os_port_pin_def os_port_pin[];");
    appendEmpty(out, 4);

    appendNamesDoc(out, QStringLiteral("List of analog pins"), QStringLiteral("All the used analog pins are inserted in this table."),
                   QStringLiteral("os_analog_pin"));
    appendEnum(out, pinEntries(in.analogs, QStringLiteral("OS_ANALOG_PIN_MAX")));
    appendEmpty(out, 4);
    out << QStringLiteral("typedef struct {") << QStringLiteral("  uint16 name;") << QStringLiteral("  uint8  adc_channel;")
        << QStringLiteral("  uint8  direction;") << QStringLiteral("  uint16 value;") << QStringLiteral("  uint16 min;")
        << QStringLiteral("  uint16 max;") << QStringLiteral("  uint8  error_filter;") << QStringLiteral("  uint8  entprell_cnt;")
        << QStringLiteral("  uint16 adc_max;") << QStringLiteral("  uint8  multiplex;") << QStringLiteral("  uint8  multiplex_type;")
        << QStringLiteral("  uint8  parameter1;   // e.g. HSD number to calculate calibration value of current flow");
    if (in.featureLevel >= 1)
        out << QStringLiteral("  uint8  samples;   ");
    out << QStringLiteral("}os_analog_pin_def;") << QString() << QStringLiteral("extern const os_analog_pin_def os_analog_pin[];");
    appendEmpty(out, 2);

    appendNamesDoc(out, QStringLiteral("List of PWM pins"), QStringLiteral("All the used PWM pins are inserted in this table."),
                   QStringLiteral("os_pwm_pin"));
    appendEnum(out, pwmEntries(in));
    appendEmpty(out, 3);
    out << QStringLiteral("typedef struct {") << QStringLiteral("  uint8  name;") << QStringLiteral("  uint8  timer_channel;")
        << QStringLiteral("  uint8  pulse_type;") << QStringLiteral("  uint8  init_type;") << QStringLiteral("  uint8  adc_active;")
        << QStringLiteral("  uint8  adc_channel;") << QStringLiteral("  uint16 adc_max_volt;") << QStringLiteral("  uint8  adc_filter;")
        << QStringLiteral("  uint8  adc_startbed;") << QStringLiteral("  uint8  digout_vorw;") << QStringLiteral("  uint8  digout_rueckw;")
        << QStringLiteral("  uint16 current_max;");
    if (in.featureLevel >= 6)
        out << QStringLiteral("  uint8  digout_index;");
    out << QStringLiteral("}os_pwm_pin_def;") << QString() << QStringLiteral("extern const os_pwm_pin_def os_pwm_pin[];");
    appendEmpty(out, 3);

    appendIndexList(out, QStringLiteral("EEPROM_INDEX"), in.eepromNames);
    appendIndexList(out, QStringLiteral("USERVAR_INDEX"), in.uservarNames);
    out << QStringLiteral("extern const uint8 bios_osc_clk;") << QString() << QStringLiteral("extern const uint8 modul_geraetetyp_nr;")
        << QString();
    out << QStringLiteral("#define MACRO_MODUL_GERAETETYP_NR ") + in.hw.HW_Geraetetyp_Nr << QString();
    // Without any index m is 0 and the size is 15; a highest index of 40 gives 55.
    out << QStringLiteral("#define HSDDATENSATZ_SIZE_DYNAMIC ") + QString::number(int(m) + 15) << QString();
    // Only more than 10 names produce an active define: 11 names give 11, while 10 or fewer leave
    // the line commented out.
    out << (in.uservarNames.size() > 10
                ? QStringLiteral("#define USER_VARIABLE_SIZE_DYNAMIC ") + QString::number(in.uservarNames.size())
                : QStringLiteral("//#define USER_VARIABLE_SIZE_DYNAMIC 10"))
        << QString();
    out << QStringLiteral("#define IO_DEF_FILENAME \"") + in.productName + QStringLiteral("\"") << QString();
    // Closes the include guard whose name was handed to appendHeaderHead.
    out << QStringLiteral("#endif") << QString();
    return t;
}

namespace {

// Narrower than QChar::isLetterOrNumber: an umlaut is no word character here, so PIN is found as a
// whole word in "ÜPIN".
bool isAsciiWord(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

// Every whole-word occurrence of word in text (letter case ignored) replaced by by; the
// word boundaries are those of A-Z, a-z, 0-9 and "_".
QString replaceWholeWord(const QString& text, const QString& word, const QString& by)
{
    // word must not be empty: a match of length 0 would leave from where it is and the loop would
    // not end. renamedHardwareCode skips such rows.
    const qsizetype n = word.size();
    // True where a word character meets a non-word character or an end of the text. PA1 is not
    // matched in "PA10", because both "1" and "0" are word characters.
    const auto boundary = [&text](qsizetype p) {
        const bool before = p > 0 && isAsciiWord(text[p - 1]);
        const bool after = p < text.size() && isAsciiWord(text[p]);
        return before != after;
    };
    QString out;
    qsizetype done = 0;
    qsizetype from = 0;
    while (from <= text.size() - n) {
        const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        if (boundary(at) && boundary(at + n)) {
            out += QStringView(text).mid(done, at - done);
            out += by;
            // The search goes on behind the match in the source text, so the inserted name is not
            // searched again within this call.
            done = from = at + n;
        } else {
            // Moves on by one character, not by n, so that a match overlapping the rejected one is
            // still found.
            from = at + 1;
        }
    }
    // A replacement sets done to at least n, so 0 means that nothing was replaced.
    if (done == 0)
        return text;
    out += QStringView(text).mid(done);
    return out;
}

} // namespace

// The order of the five texts here is their order in the finished file. Rows marked as duplicates
// take part in the renaming too.
QStringList renamedHardwareCode(const CodegenInput& in)
{
    QStringList texts{in.hw.Modulhardwarecode, in.hw.Modulhardwarecode_ADC_Multiplex, in.hw.Modulhardwarecode_Timer,
                      in.hw.Modulhardwarecode_Sleep, in.hw.Modulhardwarecode_Init};
    // Row after row on the texts as already changed: a later row's base name is found in a
    // customer name an earlier row put in. A row without a base name has nothing to replace.
    for (const PORT_PIN_DEF_STR& p : in.ports) {
        // An empty customer name means the pin is not renamed; replacing with it would delete the
        // base name from the code.
        if (p.Bezeichnung_Kunde.isEmpty() || p.base_name.isEmpty())
            continue;
        for (QString& text : texts)
            text = replaceWholeWord(text, p.base_name, p.Bezeichnung_Kunde);
    }
    return texts;
}

// Each text becomes one list element, even an empty one or one with line breaks in it; the gap is
// put between texts, not before the first or after the last.
GeneratedText hardwareCodeFileText(const QStringList& texts)
{
    GeneratedText t;
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0)
            appendEmpty(t.lines, 2);
        t.lines << texts[i];
    }
    return t;
}

GeneratedText modulhardwarecodeText(const CodegenInput& in) { return hardwareCodeFileText(renamedHardwareCode(in)); }

} // namespace kiv::codegen
