// The name rules and the checks of the port, analog, PWM and index-name tables.
#include "codegen/checks/io_checks.h"
#include "codegen/codegen_globals.h"
#include "codegen/name_check.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/texts/lng.h"
#include "tests/codegen/codegen_fixture.h"
#include "tests/common/station_profiles_low.h"

#include <random>

using namespace kiv::codegen;
using namespace kivtest;

namespace {

// Adds nothing to CodegenTest; the subclass only lets GoogleTest group the tests below under their
// own suite name.
class IoChecks : public CodegenTest {};

// Builds a port row that passes validation, so a test can spoil one column and know that the
// finding comes from that column. Callers pick the name, because it is checked too.
PORT_PIN_DEF_STR goodPort(const QString& name)
{
    PORT_PIN_DEF_STR p;
    p.name = name;
    p.pullup = "PU_UP";
    p.pull_enable = "PE_ON";
    p.hi_entprell_cnt = "3";
    // 255 is the top of the accepted range 0 to 255, so the good row also covers the upper limit;
    // PortRows shows that 256 is refused.
    p.lo_entprell_cnt = "255";
    return p;
}

// The analog counterpart of goodPort. Both numbers sit on a limit that must still pass: adc_max at
// its maximum of 65535 and samples at "0".
ANALOG_PIN_DEF_STR goodAnalog(const QString& name)
{
    ANALOG_PIN_DEF_STR a;
    a.name = name;
    a.adc_max = 65535;
    a.samples = "0";
    return a;
}

// Builds a PWM row whose columns pass the checks. The optional customer name matters, because
// PwmRows expects name findings only for a row that has one.
PWM_PIN_DEF_STR goodPwm(const QString& name, const QString& customer = {})
{
    PWM_PIN_DEF_STR p;
    // A customer name replaces the plain name: goodPwm("PWM_X", "PWM-1") holds "PWM-1" in both
    // fields and PWM_X is dropped, so the findings quote 'PWM-1'.
    p.name = customer.isEmpty() ? name : customer;
    p.Bezeichnung_Kunde = customer;
    p.init = "0";
    p.adc_active = "1";
    p.adc_channel = "23";
    p.adc_max_volt = "65535";
    p.adc_filter = "255";
    // A negative current is accepted: row PWM_0 in PwmRows keeps "-4" and must bring no finding.
    // Only the upper limit of 65535 is tested there.
    p.current_max = "-4";
    return p;
}

// The messages of a findings text without the "Error n:<TAB>" heads.
QStringList messages(const QString& text)
{
    // A finding ends with a blank line, so splitting at the double CRLF leaves an empty last
    // piece, which SkipEmptyParts drops. From the rest, the part after the first tab is kept. A
    // text without a tab, such as "unchanged", yields one empty string and not an empty list, so
    // callers treat the case without findings separately.
    QStringList out;
    for (const QString& part : text.split("\r\n\r\n", Qt::SkipEmptyParts))
        out << part.section('\t', 1);
    return out;
}

} // namespace

// Pins the size and some positions of both tables. The order counts because findings for forbidden
// characters follow the table and not the name, as the next test shows.
TEST(NameRules, TablesAreFilledInOrder)
{
    Init_Name_Check_Tables();
    // ASSERT stops the test on a wrong size, so the index 17 read below can't run past the end of
    // a shorter table. The size check of the reserved words does the same for index 39.
    ASSERT_EQ(gForbidden_Chars.size(), 18);
    EXPECT_EQ(gForbidden_Chars[1], QString(QChar(0x00A7)));
    EXPECT_EQ(gForbidden_Chars[9], "\"");
    EXPECT_EQ(gForbidden_Chars[17], "\n");
    ASSERT_EQ(gReserved_Words.size(), 40);
    EXPECT_EQ(gReserved_Words[1], "then");
    EXPECT_EQ(gReserved_Words[39], "DIG_1");
}

// Runs nameFindings over names with their expected findings in order. A hyphen, a blank or a
// leading digit ends the chain at once, while forbidden characters are collected.
TEST(NameRules, ChainStopsAndCollectsAsTheRulesSay)
{
    Init_Name_Check_Tables();
    using K = NameFinding::Kind;
    struct Case {
        QString name;
        // Decides whether a missing name is a finding: "" gives none with false and Empty with
        // true. With true, three blanks count as Empty as well and not as Blank.
        bool emptyTest;
        std::vector<std::pair<K, QString>> expected;
    };
    const QString sect(QChar(0x00A7)), ae(QChar(0x00E4));
    // The first rows fix the precedence: "1 a" reports only the blank, though it also starts with
    // a digit. In the fourth row the section sign comes before the a-umlaut although it stands
    // later in the name, because it is in the table. Reserved words match whole and by case, so
    // "VOID", "Float" and "int_1" pass. Control characters are reported by decimal code, a tab as
    // "#09". A character outside the 16-bit range takes two QChars but must give one finding.
    const std::vector<Case> cases{
        {"a-b" + sect, false, {{K::Hyphen, ""}}},
        {"1 a", false, {{K::Blank, ""}}},
        {"1a", false, {{K::LeadingDigit, ""}}},
        {"K" + ae + "se" + sect, false, {{K::Forbidden, sect}, {K::Forbidden, ae}}},
        {"a!!b", false, {{K::Forbidden, "!"}}},
        {"VOID", false, {}},
        // Only ASCII letters, digits and "_" stand in a C identifier: every other character
        // is named once, after those of the table, in the order it first occurs.
        {QString(QChar(0x00C4)) + "rger", false, {{K::Forbidden, QString(QChar(0x00C4))}}},
        {"void", false, {{K::Reserved, "void"}}},
        {"Sec", false, {{K::Reserved, "Sec"}}},
        {"int_1", false, {}},
        {"a\tb", false, {{K::Forbidden, "#09"}}},
        {"name\r", false, {{K::Forbidden, "#13"}}},
        {QString::fromUtf8("T\u00dcR"), false, {{K::Forbidden, QString::fromUtf8("\u00dc")}}},
        {QString::fromUtf8("Stra\u00dfe"), false, {{K::Forbidden, QString::fromUtf8("\u00df")}}},
        {"X(1)", false, {{K::Forbidden, "("}, {K::Forbidden, ")"}}},
        {"a.b;c.d", false, {{K::Forbidden, "."}, {K::Forbidden, ";"}}},
        {"K" + ae + "s.e" + QString::fromUtf8("\u00df"), false, {{K::Forbidden, ae}, {K::Forbidden, "."}, {K::Forbidden, QString::fromUtf8("\u00df")}}},
        {QString::fromUtf8("x\U0001D465"), false, {{K::Forbidden, QString::fromUtf8("\U0001D465")}}},
        // The C keywords outside the table are reserved as well; one finding for a word in both.
        {"float", false, {{K::Reserved, "float"}}},
        {"const", false, {{K::Reserved, "const"}}},
        {"static", false, {{K::Reserved, "static"}}},
        {"double", false, {{K::Reserved, "double"}}},
        {"short", false, {{K::Reserved, "short"}}},
        {"volatile", false, {{K::Reserved, "volatile"}}},
        {"register", false, {{K::Reserved, "register"}}},
        {"auto", false, {{K::Reserved, "auto"}}},
        {"goto", false, {{K::Reserved, "goto"}}},
        {"continue", false, {{K::Reserved, "continue"}}},
        {"union", false, {{K::Reserved, "union"}}},
        {"_Bool", false, {{K::Reserved, "_Bool"}}},
        {"int", false, {{K::Reserved, "int"}}},
        {"Float", false, {}},
        // Names the tables declare themselves.
        {"CAN_DP_MAX", false, {{K::Declared, "CAN_DP_MAX"}}},
        {"OS_PORT_PIN_MAX", false, {{K::Declared, "OS_PORT_PIN_MAX"}}},
        {"CAN_DP_MAX_2", false, {}},
        {"", false, {}},
        {"   ", true, {{K::Empty, ""}}},
        {"", true, {{K::Empty, ""}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<K, QString>> got;
        // The third argument lists names the tables declare themselves. It is matched against the
        // whole name, so CAN_DP_MAX is refused and CAN_DP_MAX_2 passes.
        for (const NameFinding& f : nameFindings(c.name, c.emptyTest, {"CAN_DP_MAX", "OS_PORT_PIN_MAX"}))
            got.push_back({f.kind, f.item});
        // Comparing vectors checks kind, item, order and count together. The name is printed
        // because the loop goes on after a failure and would otherwise not tell which row failed.
        EXPECT_EQ(got, c.expected) << c.name.toStdString();
    }
}

// Compares the complete text, including numbering, tabs and line ends, which the other tests strip
// with messages().
TEST_F(IoChecks, ThePortExampleReadsByteForByte)
{
    PORT_PIN_DEF_STR p = goodPort("A-1");
    p.pullup = "UP";
    // The old content must be gone afterwards: findings replace the text and are not appended to
    // it.
    QString text = "kept";
    // Status 5 means that findings were written, 0 that there were none.
    ASSERT_EQ(validatePortPins({p}, text), 5);
    EXPECT_EQ(text, "Error 1:\tIn column 'Bezeichnung Kunde' of IO pin 'A-1' the name contains a hyphen '-'. Remove it!\r\n\r\n"
                    "Error 2:\tIn column 'Pullup' of IO pin 'A-1' contains 'UP'. Only 'DONT_CARE', 'PU_UP' or 'PU_DOWN' are "
                    "allowed.\r\n\r\n");
    // Language 1 selects the German messages. The same row and the same text variable are used
    // again, so startsWith also proves that the English findings were replaced.
    kivtest::profiles::language(1);
    ASSERT_EQ(validatePortPins({p}, text), 5);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Fehler 1:\tIn der Spalte 'Bezeichnung Kunde' des IO-Pin 'A-1' wurde für den "
                                                  "Namen ein Bindestrich '-' verwendet. Entfernen Sie diesen!\r\n\r\nFehler 2:")));
}

// Spoils one good row per case and compares status and messages. Findings are expected in column
// order, with the name first.
TEST_F(IoChecks, PortRows)
{
    struct Case {
        const char* what;
        std::function<void(PORT_PIN_DEF_STR&)> spoil;
        QStringList expected;
    };
    // A separator row needs "0" in the other columns and gives a single finding however many are
    // wrong: in "separator pullup" all four differ from "0", yet one message is expected. An empty
    // debounce value is reported as not being a number, while "256" and "-1" are numbers outside
    // the range and get a different message.
    const std::vector<Case> cases{
        {"good", [](PORT_PIN_DEF_STR&) {}, {}},
        {"separator ok", [](PORT_PIN_DEF_STR& p) { p.name = "OS_PORT_PIN_MAX"; p.pullup = p.pull_enable = "0"; p.hi_entprell_cnt = p.lo_entprell_cnt = "0"; }, {}},
        {"separator pullup", [](PORT_PIN_DEF_STR& p) { p.name = "OS_PORT_INPUT_PIN_MAX"; p.pullup = "DONT_CARE"; p.name = "OS_PORT_INPUT_PIN_MAX"; },
         {"In line 'OS_PORT_INPUT_PIN_MAX' in all columns except 'Name' must be a 0!"}},
        {"pullup case", [](PORT_PIN_DEF_STR& p) { p.pullup = "pu_up"; },
         {"In column 'Pullup' of IO pin 'P' contains 'pu_up'. Only 'DONT_CARE', 'PU_UP' or 'PU_DOWN' are allowed."}},
        {"empty debounce", [](PORT_PIN_DEF_STR& p) { p.hi_entprell_cnt = p.lo_entprell_cnt = ""; },
         {"In column 'High entprell cnt' of IO pin 'P' contains ''. The value must be a number in range 0 to 255.",
          "In column 'Low entprell cnt' of IO pin 'P' contains ''. The value must be a number in range 0 to 255."}},
        {"debounce range", [](PORT_PIN_DEF_STR& p) { p.hi_entprell_cnt = "256"; p.lo_entprell_cnt = "-1"; },
         {"In column 'High entprell cnt' of IO pin 'P' contains '256'. The value must be in range 0 to 255.",
          "In column 'Low entprell cnt' of IO pin 'P' contains '-1'. The value must be in range 0 to 255."}},
        {"reserved and enable", [](PORT_PIN_DEF_STR& p) { p.name = "int"; p.pull_enable = "ON"; },
         {"In column 'Bezeichnung Kunde' of IO pin 'int' an invalid name was used: 'int'. This one is already reserved for library functions.",
          "In column 'Pullup enable' of IO pin 'int' contains 'ON'. Only 'PE_ON' or 'PE_OFF' are allowed."}},
    };
    for (const Case& c : cases) {
        // A fresh row for each case keeps the changes of one case out of the next. The name P
        // appears in the expected messages.
        PORT_PIN_DEF_STR p = goodPort("P");
        c.spoil(p);
        p.duplicate = -1; // duplicates are checked like all rows
        // The preset text shows whether a run without findings leaves the caller's string alone.
        QString text = "unchanged";
        const int16_t s = validatePortPins({p}, text);
        EXPECT_EQ(s, c.expected.isEmpty() ? 0 : 5) << c.what;
        // Without findings the raw text must still be "unchanged"; messages() can't show this,
        // since it would turn that word into an empty string. With findings the stripped messages
        // are compared.
        EXPECT_EQ(c.expected.isEmpty() ? QStringList{"unchanged"} : messages(text), c.expected.isEmpty() ? QStringList{text} : c.expected) << c.what;
    }
}

// A pin name the generated C would declare twice: another pin of the name (one finding, at its
// first row; a hidden twin declares nothing), or an analog or PWM pin, a CAN block or data
// point, an EEPROM or user variable index of the name.
TEST_F(IoChecks, PortPinNamesThatTheTablesWouldDeclareTwice)
{
    // Common start of the expected messages. They name 'Taster' because the clash is reported at
    // the first of the three rows set up below.
    const QString open = "In column 'Bezeichnung Kunde' of IO pin 'Taster'";
    struct Case {
        const char* what;
        std::function<void(PortPinList&, PinNameContext&)> setUp;
        QStringList expected;
    };
    // A clash is looked for in each name table separately, so a name in both the EEPROM and the
    // user variable index gives two findings. Repeated separator rows are no clash, and names
    // differing only in case are different names, as in C.
    const std::vector<Case> cases{
        {"unique", [](PortPinList&, PinNameContext&) {}, {}},
        {"two pins", [](PortPinList& r, PinNameContext&) { r[1].name = "Taster"; },
         {open + " the name is declared several times. Use it for one pin only!"}},
        {"three pins", [](PortPinList& r, PinNameContext&) { r[1].name = r[2].name = "Taster"; },
         {open + " the name is declared several times. Use it for one pin only!"}},
        {"hidden twin", [](PortPinList& r, PinNameContext&) { r[1].name = "Taster"; r[1].duplicate = -1; }, {}},
        {"separator rows", [](PortPinList& r, PinNameContext&) { r[1] = r[2] = goodPort("OS_PORT_PIN_MAX");
             // The second separator is copied again after the zeros are set. Until then it holds
             // the good row's values, which would bring a separator finding and hide what the case
             // is testing.
             r[1].pullup = r[1].pull_enable = r[1].hi_entprell_cnt = r[1].lo_entprell_cnt = "0"; r[2] = r[1]; }, {}},
        {"analog", [](PortPinList&, PinNameContext& o) { o.analogs = {goodAnalog("Taster")}; },
         {open + " the name is already used at analog inputs. Use another name!"}},
        {"hidden analog twin", [](PortPinList&, PinNameContext& o) { o.analogs = {goodAnalog("Taster")}; o.analogs[0].duplicate = -1; }, {}},
        {"pwm", [](PortPinList&, PinNameContext& o) { o.pwms = {goodPwm("Taster")}; },
         {open + " the name is already used at PWM outputs. Use another name!"}},
        {"can block", [](PortPinList&, PinNameContext& o) { o.blocks.resize(1); o.blocks[0].name = "Taster"; },
         {open + " the name is already used at CAN blocks. Use another name!"}},
        {"can data point", [](PortPinList&, PinNameContext& o) { o.dataPoints.resize(2); o.dataPoints[1].variable_Name = "Taster"; },
         {open + " the name is already used at CAN datapoints. Use another name!"}},
        {"eeprom and uservar", [](PortPinList&, PinNameContext& o) { o.eepromNames = {"E", "Taster"}; o.uservarNames = {"Taster"}; },
         {open + " the name is already used in the EEPROM index. Use another name!",
          open + " the name is already used in the user variable index. Use another name!"}},
        {"case differs", [](PortPinList& r, PinNameContext& o) { r[1].name = "taster"; o.eepromNames = {"TASTER"}; }, {}},
    };
    for (const Case& c : cases) {
        // Three different names and an empty context give no findings, as the case "unique"
        // proves, so any finding comes from setUp.
        PortPinList rows{goodPort("Taster"), goodPort("Lampe"), goodPort("Hupe")};
        PinNameContext others;
        c.setUp(rows, others);
        QString text = "unchanged";
        const int16_t s = validatePortPins(rows, others, text);
        EXPECT_EQ(s, c.expected.isEmpty() ? 0 : 5) << c.what;
        // With status 0 the text is still "unchanged", for which messages() would return one empty
        // string, so an empty list is used instead.
        EXPECT_EQ(s == 0 ? QStringList{} : messages(text), c.expected) << c.what;
    }

    // From the shared tables, after the row's own findings, numbered on; in German too.
    gPORT_PIN_DEF = {goodPort("Taster"), goodPort("Taster")};
    // Gives the first row a finding of its own, to show that column findings are numbered before
    // the name clashes.
    gPORT_PIN_DEF[0].pullup = "UP";
    // The count is kept beside the table and decides how many rows are checked, so both have to be
    // set.
    gPORT_PIN_DEF_Count = 2;
    gCAN_DP.resize(1);
    gCAN_DP[0].variable_Name = "Taster";
    gCAN_DP_Count = 1;
    QString text;
    ASSERT_EQ(Validate_PORT_PIN_DEF(text), 5);
    // Four findings from two rows: the wrong pullup, the double name once at its first row, then
    // the clash with the CAN data point once for each of the two pins.
    EXPECT_EQ(messages(text), (QStringList{"In column 'Pullup' of IO pin 'Taster' contains 'UP'. Only 'DONT_CARE', 'PU_UP' or 'PU_DOWN' are allowed.",
                                           open + " the name is declared several times. Use it for one pin only!",
                                           open + " the name is already used at CAN datapoints. Use another name!",
                                           open + " the name is already used at CAN datapoints. Use another name!"}));
    kivtest::profiles::language(1);
    ASSERT_EQ(Validate_PORT_PIN_DEF(text), 5);
    // The double name is number 2 because the wrong pullup took number 1. The numbering must be
    // the same in both languages.
    EXPECT_TRUE(text.contains(QString::fromUtf8("Fehler 2:\tIn der Spalte 'Bezeichnung Kunde' des IO-Pin 'Taster' ist der Name "
                                                "mehrfach deklariert. Benutzen Sie den Namen nur für einen Pin!\r\n\r\n")))
        << text.toStdString();
}

// Checks several analog rows in one call, so the order of the findings and the numbering across
// rows are covered as well.
TEST_F(IoChecks, AnalogRows)
{
    AnalogPinList rows{goodAnalog("AIN 1"), goodAnalog("A2"), goodAnalog("A3"), goodAnalog("OS_ANALOG_PIN_MAX"), goodAnalog("A5")};
    rows[0].samples = "x";
    // One above the limit. The message quotes the value and not the pin name, so '65536' is
    // expected where 'A2' might be looked for.
    rows[1].adc_max = 65536;
    rows[2].adc_max = 70000;
    // A hidden analog row is skipped: neither 70000 nor "-5" may appear in the findings. Port rows
    // differ here, since PortRows sets the same mark and still expects their findings.
    rows[2].duplicate = -1;
    rows[2].samples = "-5";
    rows[3].adc_max = 0;
    // The separator check compares text, so "00" is refused although its value is zero.
    rows[3].samples = "00";
    rows[4].samples = "256";
    QString text;
    ASSERT_EQ(validateAnalogPins(rows, {}, text), 5);
    EXPECT_EQ(messages(text), (QStringList{"In column 'Bezeichnung Kunde' of ALG pin 'AIN 1' the name contains blanks. Use instead underlines.",
                                           "In column 'Samples' of ALG pin 'AIN 1' you didn't entered a valid value. Correct your input.",
                                           "In column 'ADC-Max' of ALG pin '65536' you entered a value > 65535. Maximum is 65535.",
                                           "In line 'OS_ANALOG_PIN_MAX' in all columns 'adc_max' and 'samples' must be 0!",
                                           "In column 'Samples' of ALG pin 'A5' you entered a value > 255. Maximum is 255."}));
    EXPECT_TRUE(text.startsWith("Error 1:\t"));
    // Five findings come from four rows, as 'AIN 1' has two, so the number runs on over the rows
    // and does not restart.
    EXPECT_TRUE(text.contains("\r\n\r\nError 5:\t"));
}

// Mixes rows with and without a customer name, a separator and a row with several wrong columns,
// and checks them in one call.
TEST_F(IoChecks, PwmRows)
{
    // "1-bad" has a hyphen but no customer name, so its name brings no finding. PWM_0 stays
    // unspoiled and must not appear in the result.
    PwmPinList rows{goodPwm("PWM_0"), goodPwm("PWM_X", "PWM-1"), goodPwm("OS_PWM_PIN_MAX"), goodPwm("1-bad"), goodPwm("P4")};
    // "01" is refused because only the exact texts 0 and 1 are allowed, not other spellings of the
    // number.
    rows[1].init = "01";
    rows[1].adc_channel = "24";
    // The PWM separator row is passed over: even "x" in its init column gives no finding, unlike
    // the separators of the port and analog tables.
    rows[2].init = "x";
    rows[3].adc_channel = "";
    // The columns are spoiled in a different order from the one reported. The findings follow the
    // order of the checks: adc_active, adc_max_volt, adc_filter, current_max.
    rows[4].adc_filter = "300";
    rows[4].current_max = "65536";
    rows[4].adc_max_volt = "a";
    rows[4].adc_active = "true";
    QString text;
    ASSERT_EQ(validatePwmPins(rows, {}, text), 5);
    EXPECT_EQ(messages(text), (QStringList{"In column 'Bezeichnung Kunde' of PWM pin 'PWM-1' the name contains a hyphen '-'. Remove it!",
                                           "In column 'ADC Init' of PWM channel 'PWM-1' only 0 or 1 are allowed",
                                           "In column 'ADC channel' of PWM channel '24' you entered a value > 23. Maximum is 23.",
                                           "In column 'ADC channel' of PWM channel '' you didn't entered a valid number. Correct your input.",
                                           "In column 'ADC active' of PWM channel 'P4' only 0 or 1 are allowed",
                                           "In column 'adc_max_volt' of PWM channel 'P4' you didn't entered a valid number. Correct your input.",
                                           "In column 'adc_filter' of PWM channel 'P4' you entered a value > 255. Maximum is 255.",
                                           "In column 'current_max' of PWM channel 'P4' you entered a value > 65535. Maximum is 65535."}));
}

TEST_F(IoChecks, IndexNameLists)
{
    struct Case {
        NameList names;
        QStringList expected;
    };
    // A repeated name is reported once, after the findings of its first entry itself. For "",
    // "ok", "" this gives the blank line at index 0, then the double name '', then the blank line
    // at index 2. A name of blanks only counts as nothing entered, not as a name containing
    // blanks.
    const std::vector<Case> cases{
        {{"speed", "temp", "speed", "speed"}, {"The name 'speed' is declared several times. Use it only once!"}},
        {{"   "}, {"At index 0 you didn't entered anything! Remove the blank lines by slecting the line and press delete on your keyboard."}},
        {{"", "ok", ""},
         {"At index 0 you didn't entered anything! Remove the blank lines by slecting the line and press delete on your keyboard.",
          "The name '' is declared several times. Use it only once!",
          "At index 2 you didn't entered anything! Remove the blank lines by slecting the line and press delete on your keyboard."}},
        {{"Speed", "speed"}, {}},
        {{"x", "int"}, {"The name 'int' at index 1 contains the invalid name: 'int'. This is already reserved for c language."}},
        {{"a b", "a b"},
         {"The name 'a b' at index 0 contains blanks. Blanks aren't allowed instead use underline.",
          "The name 'a b' is declared several times. Use it only once!",
          "The name 'a b' at index 1 contains blanks. Blanks aren't allowed instead use underline."}},
    };
    for (const Case& c : cases) {
        QString text = "unchanged";
        const int16_t s = Validate_Name_List(c.names, int16_t(c.names.size()), text);
        EXPECT_EQ(s, c.expected.isEmpty() ? 0 : 5);
        if (c.expected.isEmpty())
            EXPECT_EQ(text, "unchanged");
        else
            EXPECT_EQ(messages(text), c.expected);
    }
    // 60 names entered twice make 120 entries and must give 60 findings, one for each name.
    NameList many;
    for (int i = 0; i < 60; ++i)
        many.push_back(QStringLiteral("n%1").arg(i)), many.push_back(QStringLiteral("n%1").arg(i));
    QString text;
    ASSERT_EQ(Validate_Name_List(many, int16_t(many.size()), text), 5);
    EXPECT_EQ(messages(text).size(), 60) << "no limit on the reported names";
    // With a count of 0 nothing is checked, although the list is still full of double names.
    EXPECT_EQ(Validate_Name_List(many, 0, text), 0);
}

// The Validate functions for the shared tables read rows only up to the separate count, not up to
// the size of the container.
TEST_F(IoChecks, SharedTablesAreCheckedUpToTheirCounts)
{
    gPORT_PIN_DEF = {goodPort("ok"), goodPort("bad-name")};
    // The second row has a hyphen in its name but lies behind the count, so the result stays 0
    // until the count is raised to 2.
    gPORT_PIN_DEF_Count = 1;
    QString text = "unchanged";
    EXPECT_EQ(Validate_PORT_PIN_DEF(text), 0);
    EXPECT_EQ(text, "unchanged");
    gPORT_PIN_DEF_Count = 2;
    EXPECT_EQ(Validate_PORT_PIN_DEF(text), 5);
    gANALOG_PIN_DEF = {goodAnalog("a-b")};
    gANALOG_PIN_DEF_Count = 1;
    EXPECT_EQ(Validate_ANALOG_PIN_DEF(text), 5);
    gPWM_PIN_DEF = {goodPwm("p")};
    gPWM_PIN_DEF_Count = 1;
    EXPECT_EQ(Validate_PWM_PIN_DEF(text), 0);
}

// Feeds random rows to three checks. An exception would fail the test, and the status must agree
// with the text.
TEST_F(IoChecks, RandomTablesNeverThrowAndReportExactlyWhenFound)
{
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 rng(99);
    // Mixes characters allowed in names with blanks, hyphens, control characters and umlauts, so
    // many paths of the name rules are reached.
    const QString alphabet = QString::fromUtf8("aZ_09 -!§äÄ\t\r,.x");
    auto randomText = [&] {
        QString s;
        // The length is drawn once, before the loop, and lies between 0 and 5, so empty texts
        // occur too. Drawing it in the condition would change the limit at each step.
        for (int i = 0, n = int(rng() % 6); i < n; ++i)
            s += alphabet[int(rng() % uint32_t(alphabet.size()))];
        return s;
    };
    for (int round = 0; round < 10000; ++round) {
        PORT_PIN_DEF_STR p;
        p.name = randomText();
        p.pullup = randomText();
        p.pull_enable = randomText();
        p.hi_entprell_cnt = randomText();
        p.lo_entprell_cnt = randomText();
        ANALOG_PIN_DEF_STR a;
        a.name = randomText();
        a.samples = randomText();
        // The cast turns draws above 2147483647 into negative numbers, so adc_max gets values
        // below zero as well as far above 65535.
        a.adc_max = int32_t(rng());
        // Braces evaluate their elements from left to right, which keeps the order of the random
        // draws fixed.
        NameList names{randomText(), randomText(), randomText()};
        QString t1, t2, t3;
        const int16_t s1 = validatePortPins({p}, t1);
        const int16_t s2 = validateAnalogPins({a}, {}, t2);
        const int16_t s3 = Validate_Name_List(names, 3, t3);
        // The texts start empty, so a text that is no longer empty means that findings were
        // written. Status 5 without text, or text without status 5, fails here.
        EXPECT_EQ(s1 == 5, !t1.isEmpty());
        EXPECT_EQ(s2 == 5, !t2.isEmpty());
        EXPECT_EQ(s3 == 5, !t3.isEmpty());
        EXPECT_TRUE(s1 == 0 || s1 == 5);
    }
}
