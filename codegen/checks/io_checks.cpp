/*
 * Tests the port, analog and PWM pin tables and the index name lists before C is generated from
 * them, and gathers a message for each rule an entry breaks. The Validate_ functions fetch the
 * shared tables and pass them to the validate functions of the namespace, which work on their
 * arguments alone apart from the language texts and the word and character tables behind
 * nameFindings. Separator rows of the pin tables leave the loop early; other rows go through the
 * name rules, then the value tests, and port pins and index names also through a search for
 * repeats. Findings collects the messages, and its finish supplies both text and return value.
 */
#include "codegen/checks/io_checks.h"

#include "codegen/checks/findings.h"
#include "codegen/name_check.h"
#include "codegen/writers/table_names.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/texts/lng.h"

#include <QStringList>
#include <algorithm>

namespace kiv::codegen {

namespace {

QString T(int16_t id) { return LNG_Get_Text(id); }

// Text ids of the five name findings: opening, after the name, after the item.
struct NameTexts {
    // Reserved and Declared findings share wordA and wordB; wordC ends only the Reserved message,
    // since Declared ends with the fixed text 4115.
    int16_t hyphenA, hyphenB, blankA, blankB, digitA, digitB, charA, charB, charC, wordA, wordB, wordC;
};

// A hyphen, blank or leading digit ends the chain in nameFindings and so yields one message, while
// forbidden characters and words can yield several for the same name.
void addNameFindings(Findings& f, const QString& name, const NameTexts& t, const QSet<QString>& tableNames)
{
    for (const NameFinding& n : nameFindings(name, false, tableNames)) {
        switch (n.kind) {
        case NameFinding::Hyphen: f.add(T(t.hyphenA) + name + T(t.hyphenB)); break;
        case NameFinding::Blank: f.add(T(t.blankA) + name + T(t.blankB)); break;
        case NameFinding::LeadingDigit: f.add(T(t.digitA) + name + T(t.digitB)); break;
        case NameFinding::Forbidden: f.add(T(t.charA) + name + T(t.charB) + n.item + T(t.charC)); break;
        case NameFinding::Reserved: f.add(T(t.wordA) + name + T(t.wordB) + n.item + T(t.wordC)); break;
        case NameFinding::Declared: f.add(T(t.wordA) + name + T(t.wordB) + n.item + T(4115)); break;
        // The empty test is switched off in the call above, so this kind does not arrive here; the
        // case only completes the switch.
        case NameFinding::Empty: break;
        }
    }
}

// Numeric and at most max passes; above: tooBig; no number: notNumber. Messages: a + shown + b.
void addRangeFinding(Findings& f, const QString& value, double max, const QString& shown, int16_t bigA, int16_t bigB,
                     int16_t nanA, int16_t nanB, bool lowerBound = false)
{
    // The limit itself passes: with max 255, "255" gives no message and "256" gives the bigA/bigB
    // one. With lowerBound set, "-1" gets that same message. The test for a missing number must
    // come first, because *v may only be read when there is a value.
    const auto v = numericValue(value);
    if (!v)
        f.add(T(nanA) + shown + T(nanB));
    else if (*v > max || (lowerBound && *v < 0))
        f.add(T(bigA) + shown + T(bigB));
}

} // namespace

namespace {

// A row that becomes an enumerator of the pin list (a hidden twin of a pin does not).
bool namesAPin(const PORT_PIN_DEF_STR& r) { return r.duplicate == 0 && !isPortSeparatorName(r.name); }

// The caller's predicate decides which field holds the name and which rows count, so one search
// serves record lists and plain name lists alike.
template <typename Rows, typename Names>
bool anyNamed(const Rows& rows, const QString& name, Names names)
{
    for (const auto& r : rows)
        if (names(r, name))
            return true;
    return false;
}

// The names of the pin row at index i that the generated C would declare twice: another
// pin of the same name (reported once, at its first row), and the same name among the
// other pins, the CAN blocks and data points and the index names.
void addClashFindings(Findings& f, const PortPinList& rows, size_t i, const PinNameContext& o, QStringList& reported)
{
    // Every hit adds its own message, so a name used by another pin, a CAN block and an EEPROM
    // index gives three.
    const QString& name = rows[i].name;
    // With "IN1" in rows 0 and 3, row 0 finds row 3 and records the name; row 3 then skips this
    // search but still goes through the other tables below.
    if (!reported.contains(name))
        for (size_t j = 0; j < rows.size(); ++j)
            if (j != i && namesAPin(rows[j]) && rows[j].name == name) {
                f.add(T(2122) + name + T(4100));
                reported << name;
                // Stopping at the first twin keeps it to one message even when three or more rows
                // share the name.
                break;
            }
    // An analog pin's hidden twin declares nothing.
    if (anyNamed(o.analogs, name, [](const ANALOG_PIN_DEF_STR& a, const QString& n) { return a.duplicate == 0 && a.name == n; }))
        f.add(T(2122) + name + T(4101));
    if (anyNamed(o.pwms, name, [](const PWM_PIN_DEF_STR& p, const QString& n) { return p.name == n; }))
        f.add(T(2122) + name + T(4102));
    if (anyNamed(o.blocks, name, [](const CAN_BLOCK_STR& b, const QString& n) { return b.name == n; }))
        f.add(T(2122) + name + T(4103));
    // Data points are compared by variable_Name, not by a name field as the pins and blocks are.
    if (anyNamed(o.dataPoints, name, [](const CAN_DP_STR& d, const QString& n) { return d.variable_Name == n; }))
        f.add(T(2122) + name + T(4104));
    const auto same = [](const QString& s, const QString& n) { return s == n; };
    if (anyNamed(o.eepromNames, name, same))
        f.add(T(2122) + name + T(4105));
    if (anyNamed(o.uservarNames, name, same))
        f.add(T(2122) + name + T(4106));
}

} // namespace

// An empty context leaves only the tests within the pin table itself: no clash with other tables
// and no Declared finding can arise.
int16_t validatePortPins(const PortPinList& rows, QString& text) { return validatePortPins(rows, PinNameContext{}, text); }

int16_t validatePortPins(const PortPinList& rows, const PinNameContext& others, QString& text)
{
    Findings f(2120);
    // The ids fill NameTexts by position, so their order must follow its fields: 2128 to 2130
    // become charA to charC, and 2131, 2132 and 2160 become wordA to wordC.
    const NameTexts nt{2122, 2123, 2124, 2125, 2126, 2127, 2128, 2129, 2130, 2131, 2132, 2160};
    // Declared outside the loop because it must remember reported names from row to row.
    QStringList reported;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PORT_PIN_DEF_STR& r = rows[i];
        const QString& name = r.name;
        if (isPortSeparatorName(name)) {
            const QString zero = QStringLiteral("0");
            // The fields are compared as text, so an empty field or "00" is reported as well.
            if (r.pullup != zero || r.pull_enable != zero || r.hi_entprell_cnt != zero || r.lo_entprell_cnt != zero)
                f.add(T(2145) + name + T(2146));
            // A separator must not reach the tests below: its required "0" is neither a PU_ nor a
            // PE_ value and would be reported there.
            continue;
        }
        addNameFindings(f, name, nt, others.tableNames);
        if (r.pullup != QStringLiteral("DONT_CARE") && r.pullup != QStringLiteral("PU_UP") && r.pullup != QStringLiteral("PU_DOWN"))
            f.add(T(2133) + name + T(2121) + r.pullup + T(2134));
        if (r.pull_enable != QStringLiteral("PE_ON") && r.pull_enable != QStringLiteral("PE_OFF"))
            f.add(T(2135) + name + T(2121) + r.pull_enable + T(2136));
        addRangeFinding(f, r.hi_entprell_cnt, 255, name + T(2121) + r.hi_entprell_cnt, 2139, 2140, 2137, 2138, true);
        addRangeFinding(f, r.lo_entprell_cnt, 255, name + T(2121) + r.lo_entprell_cnt, 2143, 2144, 2141, 2142, true);
        // A row marked as duplicate repeats a pin's name on purpose, so it skips the clash search;
        // its name and values have been tested like any other row's.
        if (r.duplicate == 0)
            addClashFindings(f, rows, i, others, reported);
    }
    return f.finish(text);
}

int16_t validateAnalogPins(const AnalogPinList& rows, const QSet<QString>& tableNames, QString& text)
{
    Findings f(1969);
    const NameTexts nt{1970, 1971, 1972, 1973, 1974, 1975, 1976, 1977, 1978, 1979, 1980, 1981};
    for (const ANALOG_PIN_DEF_STR& r : rows) {
        const QString& name = r.name;
        if (name == QLatin1String(kAnalogSeparatorName)) {
            // adc_max is a number in the record while samples is text, hence the two kinds of
            // comparison.
            if (r.adc_max != 0 || r.samples != QStringLiteral("0"))
                f.add(T(1990) + name + T(1991));
            continue;
        }
        addNameFindings(f, name, nt, tableNames);
        // 65535 is the largest value that passes. The limit is tested only on rows not marked as
        // duplicates, and the message shows the value instead of the pin name.
        if (r.adc_max > 65535 && r.duplicate == 0)
            f.add(T(1982) + QString::number(r.adc_max) + T(1983));
        addRangeFinding(f, r.samples, 255, name, 1986, 1987, 1988, 1989);
    }
    return f.finish(text);
}

int16_t validatePwmPins(const PwmPinList& rows, const QSet<QString>& tableNames, QString& text)
{
    Findings f(1992);
    // Filled by position as well; 1993 appears three times because it opens the hyphen, character
    // and word messages.
    const NameTexts nt{1993, 1994, 1995, 1996, 1997, 1998, 1993, 2000, 2001, 1993, 2003, 2004};
    for (const PWM_PIN_DEF_STR& r : rows) {
        if (r.name == QLatin1String(kPwmSeparatorName))
            continue;
        // The name rules run on Bezeichnung_Kunde, whereas the separator test and the messages
        // below use r.name.
        addNameFindings(f, r.Bezeichnung_Kunde, nt, tableNames);
        if (r.init != QStringLiteral("0") && r.init != QStringLiteral("1"))
            f.add(T(2005) + r.name + T(2006));
        if (r.adc_active != QStringLiteral("0") && r.adc_active != QStringLiteral("1"))
            f.add(T(2007) + r.name + T(2008));
        // The channel message shows the channel text itself, the following three show the row's
        // name. Channel 23 passes, 24 is reported.
        addRangeFinding(f, r.adc_channel, 23, r.adc_channel, 2009, 2010, 2011, 2012);
        addRangeFinding(f, r.adc_max_volt, 65535, r.name, 2013, 2014, 2015, 2016);
        addRangeFinding(f, r.adc_filter, 255, r.name, 2017, 2018, 2019, 2020);
        addRangeFinding(f, r.current_max, 65535, r.name, 2021, 2022, 2023, 2024);
    }
    return f.finish(text);
}

} // namespace kiv::codegen

using namespace kiv::codegen;

namespace {
template <typename List>
List firstRows(const List& list, int16_t count)
{
    // The clamp to 0 has to precede the cast, since size_t(-1) would be huge and select the whole
    // list. For a list of 10 rows, count 4 gives 4, count 20 gives 10 and count -1 gives none.
    const size_t n = std::min(list.size(), size_t(std::max<int16_t>(count, 0)));
    return List(list.begin(), list.begin() + long(n));
}
} // namespace

// Each list is cut to its own row counter, so entries beyond the counter cannot cause a clash
// message.
PinNameContext kiv::codegen::pinNameContextFromGlobals()
{
    PinNameContext o;
    o.analogs = firstRows(gANALOG_PIN_DEF, gANALOG_PIN_DEF_Count);
    o.pwms = firstRows(gPWM_PIN_DEF, gPWM_PIN_DEF_Count);
    o.blocks = firstRows(gCAN_Block, gCAN_Block_Count);
    o.dataPoints = firstRows(gCAN_DP, gCAN_DP_Count);
    o.eepromNames = firstRows(gEEPROM_INDEX_Names, gEEPROM_INDEX_Count);
    o.uservarNames = firstRows(gUSERVAR_INDEX_Names, gUSERVAR_INDEX_Count);
    o.tableNames = tableOwnNames(inputFromGlobals());
    return o;
}

int16_t Validate_PORT_PIN_DEF(QString& text)
{
    return validatePortPins(firstRows(gPORT_PIN_DEF, gPORT_PIN_DEF_Count), pinNameContextFromGlobals(), text);
}

int16_t Validate_ANALOG_PIN_DEF(QString& text)
{
    return validateAnalogPins(firstRows(gANALOG_PIN_DEF, gANALOG_PIN_DEF_Count), tableOwnNames(inputFromGlobals()), text);
}

int16_t Validate_PWM_PIN_DEF(QString& text)
{
    return validatePwmPins(firstRows(gPWM_PIN_DEF, gPWM_PIN_DEF_Count), tableOwnNames(inputFromGlobals()), text);
}

// The list is passed on uncut because validateNameList limits the count itself.
int16_t Validate_Name_List(const NameList& names, int16_t count, QString& text)
{
    return validateNameList(names, count, tableOwnNames(inputFromGlobals()), text);
}

int16_t kiv::codegen::validateNameList(const NameList& names, int16_t count, const QSet<QString>& tableNames, QString& text)
{
    Findings f(2025);
    // A negative count checks nothing, and a count beyond the list stops at its end.
    const int n = std::min<int>(std::max<int>(count, 0), int(names.size()));
    QStringList reported;
    for (int i = 0; i < n; ++i) {
        const QString& name = names[size_t(i)];
        const QString idx = QString::number(i);
        const QString head = LNG_Get_Text(2026) + name + LNG_Get_Text(2027) + idx;
        // Here the empty test is on: an empty or all-blank entry gives just the Empty message,
        // which names the zero-based index because there is no name to show.
        for (const NameFinding& nf : nameFindings(name, true, tableNames)) {
            switch (nf.kind) {
            case NameFinding::Empty: f.add(LNG_Get_Text(2028) + idx + LNG_Get_Text(2029)); break;
            case NameFinding::Hyphen: f.add(head + LNG_Get_Text(2030)); break;
            case NameFinding::Blank: f.add(head + LNG_Get_Text(2031)); break;
            case NameFinding::LeadingDigit: f.add(head + LNG_Get_Text(2032)); break;
            case NameFinding::Forbidden: f.add(head + LNG_Get_Text(2033) + nf.item + LNG_Get_Text(2034)); break;
            case NameFinding::Reserved: f.add(head + LNG_Get_Text(2035) + nf.item + LNG_Get_Text(2036)); break;
            case NameFinding::Declared: f.add(head + LNG_Get_Text(2035) + nf.item + LNG_Get_Text(4115)); break;
            }
        }
        // For {"A", "B", "A"}, index 0 finds index 2 and reports "A"; index 2 then stops here. The
        // comparison is exact, so two empty entries count as a repeat too.
        if (reported.contains(name))
            continue;
        for (int j = 0; j < n; ++j)
            if (j != i && names[size_t(j)] == name) {
                f.add(LNG_Get_Text(2026) + name + LNG_Get_Text(2037));
                reported << name;
                break;
            }
    }
    return f.finish(text);
}
