/*
 * Builds the lines of os_io_tables.c: a head, the tables of port pins, analog pins and PWM
 * outputs, and two constants from the hardware settings. osIoTablesCText first checks the names
 * and returns early when they are refused; then each append function adds its table to the same
 * GeneratedText. Table text goes to its lines, while unresolved pin references become message
 * boxes and skipped duplicates a warning line, in one mode also a status line. The rows are
 * positional C initializers, so the order of the values has to match the members of the C structs.
 */
#include "codegen/writers/os_io_tables_text.h"

#include "codegen/writers/table_names.h"
#include "projectdb/left_align_text.h"
#include "projectdb/dbaccess/db_fields.h"
#include "shell/texts/lng.h"

namespace kiv::codegen {

namespace {

// Both starts are four characters wide, so the headings begin in the same column as the names in
// the rows.
const QString kRowStart = QStringLiteral("{   ");
const QString kHeadStart = QStringLiteral("//  ");

// First cell, second cell shortened by the first's overflow, then the others.
QString rowOf(const QString& name, const QStringList& values)
{
    // Takes the number of characters by which the name exceeds its cell: with 3 the next cell gets
    // a width of 19, and the columns after it line up again.
    int16_t ov = 0;
    QString row = kRowStart + Left_Align_Text(name, 22, ov);
    for (int i = 0; i < values.size(); ++i) {
        // An overflow in a value cell is not made up for, so it shifts the rest of that row.
        int16_t ignored = 0;
        // The comma leads each value, so the row needs no special case for its last value,
        // whatever the feature level adds.
        row += Left_Align_Text(QStringLiteral(",") + values[i], int16_t(i == 0 ? 22 - ov : 22), ignored);
    }
    return row + QStringLiteral("},");
}

// A blank comment adds nothing, which avoids a bare "//" at the end of the row. Other comments go
// in untrimmed.
QString withComment(const QString& row, const QString& comment)
{
    return comment.trimmed().isEmpty() ? row : row + QStringLiteral(" // ") + comment;
}

QString headLine(const QStringList& cells)
{
    QString line = kHeadStart;
    for (const QString& c : cells)
        line += cell(c);
    return line;
}

bool isNumeric(const QString& text) { return kiv::db::strictNumber(text).has_value(); }

// Reports the rows a table left out. The first text becomes a comment in the generated source, the
// second a status line for the user.
void appendDuplicateWarning(GeneratedText& t, int count, const QString& names, int16_t kivMode, int16_t textId,
                            int16_t statusId)
{
    if (count == 0)
        return;
    t.lines << QStringLiteral("// ACHTUNG: Es wurden die ") + QString::number(count) + QStringLiteral(" Pins ") + names +
                   LNG_Get_Text(textId);
    // Status lines arise only in mode 1; the comment in the source is written in each mode.
    if (kivMode == 1)
        t.statusLines << QString::number(count) + QStringLiteral(" Pins ") + names + LNG_Get_Text(statusId) +
                             QStringLiteral("\r\n");
}

void appendPorts(GeneratedText& t, const CodegenInput& in)
{
    QStringList& out = t.lines;
    appendDocBlock(out, QStringLiteral("io"), QStringLiteral("Definition of port pins"),
                   {QStringLiteral("All the used pins with their initialization values are"),
                    QStringLiteral("inserted in this table. The write- and read-functions"),
                    QStringLiteral("#os_digin() and #os_digout() use the pin name as parameter."),
                    QStringLiteral("Output pins have to be inserted below the line"), QStringLiteral("#OS_PORT_INPUT_PIN_MAX"),
                    QStringLiteral("Inputs and outputs could be debounced as high-low as well as"),
                    QStringLiteral("low-high edges. One cycle is one call of #os_update_digin()"),
                    QStringLiteral("or #os_update_digout()."), QString(),
                    QStringLiteral("IMPORTANT: After inserting new lines the enum in os_io_tables.h"),
                    QStringLiteral("has to be updated!")});
    int dupCount = 0;
    QString dupNames;
    // Without rows the array is declared with an explicit size, since there is no initializer list
    // from which C could derive it.
    if (in.ports.empty()) {
        out << QStringLiteral("const os_port_pin_def os_port_pin[OS_PORT_PIN_MAX_STR+1];");
    } else {
        out << QStringLiteral("const os_port_pin_def os_port_pin[] = {");
        out << QStringLiteral("//") + QString(109, u' ') + QStringLiteral("Debounce cycles:");
        // 286 is 13 columns of 22 characters, the full width of the table.
        const QString rule = QStringLiteral("//") + repeated(u'-', 286);
        out << headLine({"Pin-Name", "Port", "Bit", "Direction", "Pull-Dir", "Pull-Enable", "Interrupt Edge",
                         "Interrupt-Enable", "Value", "Lo-Hi ", "Hi-Lo ", "Multiplex ", "Inverted "})
            << rule
            << headLine({"", "", "(0-7) ", "(PD_IN,", "(PU_UP", "(PE_ON", "(PI_RISE", "(PI_ON", "(0,1)", "(0-255) ",
                         "(0-255)", "(0,1)", "(0,1)"})
            << headLine({"", "", "", "PD_OUT),", "PU_DOWN)", "PE_OFF)", "PI_FALL) ", "PI_OFF)", "", "", "", "", "", ""})
            << rule;
        for (const PORT_PIN_DEF_STR& p : in.ports) {
            // Rows marked as duplicates are left out but counted and named, so the warning after
            // the table can list them.
            if (p.duplicate != 0) {
                ++dupCount;
                dupNames += (dupNames.isEmpty() ? QString() : QStringLiteral(", ")) + p.name;
                continue;
            }
            // The order follows the headings: hi_entprell_cnt stands under "Lo-Hi" and
            // lo_entprell_cnt under "Hi-Lo".
            QStringList v{p.port,  p.bit,   p.direction,       p.pullup,         p.pull_enable, p.int_edge,
                          p.int_enable, p.value, p.hi_entprell_cnt, p.lo_entprell_cnt};
            // The number of values depends on the feature level: 10 below level 2, 11 from level 2
            // and 12 from level 4. The headings show all columns at each level.
            if (in.featureLevel >= 2)
                v << (p.multiplex != 0 ? QStringLiteral("1") : QStringLiteral("0"));
            // Only a positive value counts as inverted, whereas multiplex counts when it is
            // anything but 0.
            if (in.featureLevel >= 4)
                v << (p.inverted > 0 ? QStringLiteral("1") : QStringLiteral("0"));
            out << withComment(rowOf(p.name, v), p.comment);
        }
        out << QStringLiteral("};");
    }
    appendEmpty(out, 1);
    appendDuplicateWarning(t, dupCount, dupNames, in.kivMode, 2166, 2167);
    appendEmpty(out, 3);
}

// Gives the text to write for an analog pin's parameter 1. The two magic names and numbers pass
// unchanged; a pin's base name is replaced by its full name, the one the table rows use.
QString resolveParameter1(const CodegenInput& in, const QString& p, QString& errors)
{
    if (p == QStringLiteral("MAGIC_NUMBER_IO") || p == QStringLiteral("MAGIC_NUMBER_TEMP") || isNumeric(p))
        return p;
    // The rows are searched in order and the first hit decides, so the base name of an earlier row
    // wins over the full name of a later one.
    for (const ANALOG_PIN_DEF_STR& a : in.analogs) {
        if (a.name == p)
            return p;
        if (a.base_name == p)
            return a.name;
    }
    // An unknown name is still written as it stands, and the row is kept. The caller shows the
    // collected errors in one box.
    errors += LNG_Get_Text(2168) + p + QStringLiteral("\r\n");
    return p;
}

// The same lookup for the digout index of a PWM output, but among the port pins and without the
// magic names.
QString resolveDigoutIndex(const CodegenInput& in, const QString& d, QString& errors)
{
    if (isNumeric(d))
        return d;
    for (const PORT_PIN_DEF_STR& p : in.ports) {
        if (p.name == d)
            return d;
        if (p.base_name == d)
            return p.name;
    }
    errors += LNG_Get_Text(2172) + d + QStringLiteral("\r\n");
    return d;
}

void appendAnalogs(GeneratedText& t, const CodegenInput& in)
{
    QStringList& out = t.lines;
    appendDocBlock(out, QStringLiteral("io"), QStringLiteral("Definition of analog inputs and outputs"),
                   {QStringLiteral("This is the list of analog inputs and outputs."),
                    QStringLiteral("You could enter a value range from Min to Max to generate"),
                    QStringLiteral("an error if the value is not within the range."),
                    QStringLiteral("The errors could be masked by error filters"),
                    QStringLiteral("( #ERR_OFF, #ERR_MIN, #ERR_MAX, #ERR_MIN_MAX )")});
    int dupCount = 0;
    QString dupNames, errors;
    if (in.analogs.empty()) {
        out << QStringLiteral("const os_analog_pin_def os_analog_pin[OS_ANALOG_PIN_MAX_STR+1] ;");
    } else {
        out << QStringLiteral("const os_analog_pin_def os_analog_pin[] = {");
        const QString rule = QStringLiteral("//") + repeated(u'-', 286);
        out << headLine({"Pin-Name", "ADC-Channel", "Direction", "Value", "Min", "Max", "Error-Filter", "Entprell-Takte",
                         "ADC-Max mV", "Multiplex", "Multiplex Type", "Parameter 1", "Samples"})
            << rule
            << headLine({"", "", "(PD_IN", "(0-", "(0-", "(0-", "(ERR_OFF", "(0-255)", "(0-65535)", "(0,1)", "(0-255)",
                         "(0-255)", "(0-255)"})
            << headLine({"", "", "PD_OUT)", "32767)", "32767)", "32767)", "ERR_MIN", "", "", "", "", "", "0 Standard"})
            << headLine({"", "", "", "", "", "", "ERR_MAX,", "", "", "", "", "", "1-255 ms oversample"})
            << headLine({"", "", "", "", "", "", "ERR_MIN_MAX", "", "", "", "", "", ""}) << rule;
        for (const ANALOG_PIN_DEF_STR& a : in.analogs) {
            // The skip comes before resolveParameter1, so a duplicate's own parameter is not
            // reported. As a target for other rows the duplicate can still be found.
            if (a.duplicate != 0) {
                ++dupCount;
                dupNames += (dupNames.isEmpty() ? QString() : QStringLiteral(", ")) + a.name;
                continue;
            }
            // A blank takes the place of the sign: 3300 becomes " 3300" and -1 stays "-1".
            const QString adcMax = (a.adc_max < 0 ? QString() : QStringLiteral(" ")) + QString::number(a.adc_max);
            QStringList v{a.adc_channel, a.direction, a.value, a.min, a.max, a.error_filter, a.entprell_cnt, adcMax,
                          a.multiplex != 0 ? QStringLiteral("1") : QStringLiteral("0"), a.multiplex_type,
                          resolveParameter1(in, a.parameter_1, errors)};
            // Below level 1 the row ends with parameter 1, although the heading for the samples is
            // written regardless.
            if (in.featureLevel >= 1)
                v << a.samples;
            out << withComment(rowOf(a.name, v), a.comment);
        }
        // The box is added once after all rows, so several unresolved names share one message.
        out << QStringLiteral("};");
        if (!errors.isEmpty())
            t.boxes.push_back({LNG_Get_Text(2169) + QStringLiteral("\r\n") + errors, QStringLiteral("save_OS_IO_TABLES_C_File")});
    }
    appendEmpty(out, 1);
    appendDuplicateWarning(t, dupCount, dupNames, in.kivMode, 2170, 2171);
    appendEmpty(out, 2);
}

void appendPwms(GeneratedText& t, const CodegenInput& in)
{
    QStringList& out = t.lines;
    appendDocBlock(out, QStringLiteral("io"), QStringLiteral("Definition of PWM outputs"),
                   {QStringLiteral("This table lists the properties of the PWM outputs.")});
    // Level 6 adds the digout index as the thirteenth column. Here n also cuts the headings and
    // the rule, so they keep to the columns the rows have: 13 * 22 = 286 dashes, otherwise 12 * 22
    // = 264.
    const bool f6 = in.featureLevel >= 6;
    const int n = f6 ? 13 : 12;
    if (in.pwms.empty()) {
        out << QStringLiteral("const os_pwm_pin_def os_pwm_pin[OS_PWM_PIN_MAX+1];");
        appendEmpty(out, 2);
        return;
    }
    out << QStringLiteral("const os_pwm_pin_def os_pwm_pin[] = {");
    QStringList h{"Pin-Name", "Timer-Channel", "Pulse Type", "Init-Type", "ADC active", "ADC-Channel", "ADC max volt",
                  "ADC Filter", "ADC Startbed", "Digout vorw", "Digout rueckw", "Current max", "Digout index"};
    QStringList l1{"", "(0-5)", "(HIGH_TRUE,", "(0,1)", "(0,1)", "(0-23)", "(0-", "(1-100)", "(0-23)", "(0-n)", "(0-n)",
                   "(0-n)", "(0-n)"};
    QStringList l2{"", "", "LOW_TRUE)", "", "", "", "65535)", "", "", "", "", "", ""};
    const QString rule = QStringLiteral("//") + repeated(u'-', n * 22);
    out << headLine(h.mid(0, n)) << rule << headLine(l1.mid(0, n)) << headLine(l2.mid(0, n)) << rule;
    QString errors;
    // Unlike the other two tables, this one has no check for duplicates; each row is written.
    for (const PWM_PIN_DEF_STR& p : in.pwms) {
        QStringList v{p.timer_channel, p.pulse_type,  p.init,        p.adc_active,    p.adc_channel, p.adc_max_volt,
                      p.adc_filter,    p.adc_startbed, p.digout_vorw, p.digout_rueckw, p.current_max};
        // The name is resolved only where the column exists, so older levels report no unresolved
        // digout index.
        if (f6)
            v << resolveDigoutIndex(in, p.digout_index, errors);
        out << withComment(rowOf(p.name, v), p.comment);
    }
    out << QStringLiteral("};");
    if (!errors.isEmpty())
        t.boxes.push_back({LNG_Get_Text(2173) + QStringLiteral("\r\n") + errors, QStringLiteral("save_OS_IO_TABLES_C_File")});
    appendEmpty(out, 2);
}

} // namespace

GeneratedText osIoTablesCText(const CodegenInput& in, NameGate gate)
{
    GeneratedText t;
    // The rows name their pins by the header's enumerators, which cannot hold a name twice.
    if (refuseRepeatedName(ioEnumerators(in), t))
        return t;
    // The gate can switch off only this check of the user's names; the check for repeated names
    // above applies whatever its value. Both run before the first line is added.
    if (gate == NameGate::Refuse && refuseUnusableName(ioUserNames(in), tableOwnNames(in), t))
        return t;
    appendSourceHead(t.lines, QStringLiteral("os_io_tables.c"),
                     {QStringLiteral("*   \\brief    Functions of operating system for initialization"),
                      QStringLiteral("*             and access to ports and pins of processor")},
                     in.date);
    appendEmpty(t.lines, 2);
    t.lines << QStringLiteral("#include \"os_io_tables.h\" ") << QStringLiteral("#include \"bios_io.h\" ");
    appendEmpty(t.lines, 3);
    // The three calls fix the order of the tables in the source. Each one ends with its own blank
    // lines, so none are added in between.
    appendPorts(t, in);
    appendAnalogs(t, in);
    appendPwms(t, in);
    // The clock and the device type number below go in as the stored text, without conversion to a
    // number.
    t.lines << QStringLiteral("// 4MHz or 8MHz oscillator => Adapt PLL multiplicator")
            << QStringLiteral("const uint8 bios_osc_clk = ") + in.hw.HW_OSC_CLK + QStringLiteral(";");
    appendEmpty(t.lines, 2);
    t.lines << QStringLiteral("// Device type number: This could activate module specific initialization code")
            << QStringLiteral("const uint8 modul_geraetetyp_nr = ") + in.hw.HW_Geraetetyp_Nr + QStringLiteral(";");
    appendEmpty(t.lines, 1);
    return t;
}

} // namespace kiv::codegen
