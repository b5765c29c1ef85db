// The graph-code check over small tables: valid lines, every kind of finding, ignoring a
// finding, the side effects on PWM outputs, the calibration tick and the versions.
#include "graph/toolchain/build_globals.h"
#include "graph/toolchain/graph_code_check.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/graph/build_rig.h"
#include "tests/graph/eagle_rig.h"
#include "tests/common/station_profiles.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace P = kiv::prompt;
using kivtest::readAll;
using kivtest::writeAll;

namespace {

class GraphCodeCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first, since the following lines fill the very state it would clear.
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        kivtest::fillGraphTables();
        gProjectFolder = dir.path();
        kivtest::clearPromptHistory();
        // Only the check's own box gets the button in pressed; other boxes receive their default
        // answer. Button 1 is OK and button 2 lets the finding pass.
        P::setScriptedHandler([this](const P::Request& r) {
            P::Answer a = P::defaultAnswer(r);
            if (r.kind == P::Request::Kind::Custom)
                a.button = pressed;
            return a;
        });
    }
    // The handler captures this fixture, so it has to go before the fixture does.
    void TearDown() override { P::clearScriptedHandler(); }
    // Writes the lines as src/graph_code.c in the project folder, each ended by CR LF including
    // the last, and returns the check's result: 0 for passed, 4 for stopped.
    int16_t check(const QStringList& lines)
    {
        const QString path = dir.file("src/graph_code.c");
        writeAll(path, (lines.join("\r\n") + "\r\n").toLatin1());
        return Check_Graph_Code(path);
    }
    // Gives the text of the first custom box, or an empty string if none was shown.
    QString finding() const
    {
        for (const P::Request& r : kivtest::promptHistory())
            if (r.kind == P::Request::Kind::Custom)
                return r.text;
        return {};
    }
    QString t(int id) const { return LNG_Get_Text(id); }

    kivtest::ScratchDir dir;
    int pressed = 1;
};

TEST_F(GraphCodeCheck, ValidValuesOfEveryClassPass)
{
    // DI_1 stands here twice without a finding: inputs may repeat, while an output named twice is
    // reported, as the outputTwice case shows. The line other(x); has no known device name and
    // passes too.
    EXPECT_EQ(check({"void graphcode(void)", "{", "DIGIN(DI_1, 0);", "DIGIN(DI_1, 1);", "FREQUENCY_CNT(DI_Start, 2);",
                     "DIGOUT(DO_1, 1);", "DIGOUT(Pump, 2);", "ALGIN(AI_1, 2);", "IN32_DB(rx_speed, 3);",
                     "IN32_DB(free_dp, 3);", "IN32_DB_CHECK(rx_mode, 4);", "OUT32_DB(tx_state, 1);",
                     "OUT32_DB_TRIGGER(free_dp, 1);", "VARIABLE_IN(12, 1);", "VARIABLE_OUT(uv_limit, 1);",
                     "EEPROM_READ_VAR(ee_count, 1);", "EEPROM_WRITE_VAR(7, 1);", "PWM_CONTROL_UNI(PWM_2, 1);",
                     "PWM_OUTPUT_KEST_CAN_60A(anything, 1);", "other(x);", "}"}),
              0);
    EXPECT_TRUE(kivtest::promptHistory().empty()) << finding().toStdString();
    // PWM_2 is only named by PWM_CONTROL_UNI here, which leaves the init values alone;
    // PwmOutputWithInitZeroIsSwitchedOn shows the opposite case.
    EXPECT_FALSE(gGraphPwmInitChanged);
    EXPECT_EQ(gGraphCanBlockUsed.size(), 3u);
    EXPECT_EQ(gGraphCanBlockUsed[0], 1);
}

// The expected text is a function and not a string because the parameters are made before SetUp
// chooses the language; the text is looked up only when the test body calls it.
struct Finding {
    const char* name;
    QStringList lines;
    QString (*expected)(GraphCodeCheck*); // the finding, whole
};
// googletest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Finding& f, std::ostream* os) { *os << f.name; }

QString T(int id) { return LNG_Get_Text(id); }
// Builds the start that the findings about a value share. With line "DIGIN(, 0);" and number 1 it
// gives text 394, a line break, then "DIGIN(, 0); [graphcode.c Z1]" and another line break. A
// label gets a line of its own between the two.
QString prefix(const QString& line, int no, const QString& label = {})
{
    return T(394) + "\r\n" + (label.isEmpty() ? QString() : label + "\r\n") + line + " [graphcode.c Z" + QString::number(no)
           + "]\r\n";
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Findings : public GraphCodeCheck, public ::testing::WithParamInterface<Finding> {};

TEST_P(Findings, StopTheCheckWithTheirText)
{
    const Finding& f = GetParam();
    // pressed keeps its default of 1 here, so OK is answered and the check returns 4.
    EXPECT_EQ(check(f.lines), 4);
    EXPECT_EQ(finding(), f.expected(this));
    // Exactly one box may appear. The assertion is fatal because the next lines index the history.
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "Check_Graph_Code");
    EXPECT_EQ(kivtest::promptHistory()[0].buttons, (QStringList{"OK", T(402)}));
    EXPECT_EQ(kivtest::promptHistory()[0].icon, 3);
    // The log in the project folder holds text 295, an empty line, and then the same finding as
    // the box.
    EXPECT_EQ(QString::fromLatin1(readAll(dir.file("log.txt"))), T(295) + "\r\n\r\n" + f.expected(this) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Findings,
    ::testing::Values(
        Finding{"noComma", {"x;", "DIGIN(DI_1);"},
                [](GraphCodeCheck*) { return T(275) + "2" + T(276) + "\r\nDIGIN(DI_1);\r\n" + T(277) + "2"; }},
        Finding{"emptyValue", {"DIGIN(, 0);"}, [](GraphCodeCheck*) { return prefix("DIGIN(, 0);", 1) + T(395); }},
        Finding{"blanks", {"DIGIN( DI_1, 0);"}, [](GraphCodeCheck*) { return prefix("DIGIN( DI_1, 0);", 1) + T(396); }},
        Finding{"wrongClass", {"DIGOUT(DI_1, 0);"},
                [](GraphCodeCheck*) {
                    // DI_1 exists, but as a DIGIN value. The finding therefore names the value,
                    // the device it belongs to and the device it was used with.
                    return prefix("DIGOUT(DI_1, 0);", 1) + T(492) + "DI_1" + T(493) + "DIGIN" + T(494) + "DIGOUT" + T(495)
                           + "\r\n" + T(496) + T(479) + ".";
                }},
        Finding{"wrongClassReceivedPoint", {"OUT32_DB(rx_speed, 0);"},
                [](GraphCodeCheck*) {
                    return prefix("OUT32_DB(rx_speed, 0);", 1) + T(492) + "rx_speed" + T(493) + "IN32_DB" + T(494)
                           + "OUT32_DB" + T(495) + "\r\n" + T(496) + T(484) + ".";
                }},
        Finding{"caseOnly", {"DIGIN(di_1, 0);"},
                [](GraphCodeCheck*) {
                    // Names are compared with their case, so di_1 is not accepted for DI_1; both
                    // spellings are shown to make the difference visible.
                    return prefix("DIGIN(di_1, 0);", 1) + T(400) + "di_1" + T(401) + T(497) + "di_1' <> 'DI_1'";
                }},
        Finding{"similar", {"DIGIN(DI_St, 0);"},
                [](GraphCodeCheck*) { return prefix("DIGIN(DI_St, 0);", 1) + T(400) + "DI_St" + T(401) + T(498) + "DI_Start"; }},
        Finding{"outputTwice", {"// B12", "x;", "y;", "DIGOUT(DO_1, 1);", "// B13", "z;", "w;", "DIGOUT(DO_1, 2);"},
                [](GraphCodeCheck*) {
                    return prefix("DIGOUT(DO_1, 2);", 8, "B13") + T(397) + "DO_1" + T(398) + "B12" + T(399);
                }},
        Finding{"labelByDeviceName", {"// the DIGIN block", "a;", "b;", "DIGIN(nothing, 1);"},
                [](GraphCodeCheck*) {
                    return prefix("DIGIN(nothing, 1);", 4, "the DIGIN block") + T(400) + "nothing" + T(401);
                }}),
    [](const ::testing::TestParamInfo<Finding>& i) { return std::string(i.param.name); });

TEST_F(GraphCodeCheck, IgnoredFindingPassesAndWritesNoLog)
{
    // The second button ignores the finding: the same kind of line that otherwise returns 4 now
    // returns 0, and no log is written.
    pressed = 2;
    EXPECT_EQ(check({"DIGIN(nothing, 0);"}), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file("log.txt")));
}

TEST_F(GraphCodeCheck, WithTheOwnBoxOpenAStandardBoxIsUsed)
{
    const QString second = dir.file("second.c");
    writeAll(second, "DIGIN(other, 0);\r\n");
    int16_t inner = -1;
    int innerStyle = -1;
    // Takes the place of the fixture's handler. The outer check raises a custom box, and while
    // that request is still unanswered the handler starts a second check. That one asks through a
    // message box, which lands in the other branch and is answered with Retry, giving 4. Button 2
    // then lets the outer check pass with 0.
    P::setScriptedHandler([&](const P::Request& r) {
        P::Answer a = P::defaultAnswer(r);
        // The inner < 0 condition keeps the nested check to a single start, since inner holds a
        // result from then on.
        if (r.kind == P::Request::Kind::Custom && inner < 0) {
            inner = Check_Graph_Code(second); // a tick while the box is open
            a.button = 2;
        } else if (r.kind == P::Request::Kind::MessageBox) {
            innerStyle = r.style;
            a.button = P::Retry;
        }
        return a;
    });
    EXPECT_EQ(check({"DIGIN(nothing, 0);"}), 0);
    EXPECT_EQ(inner, 4);
    EXPECT_EQ(innerStyle, P::AbortRetryIgnore | P::Critical);
}

TEST_F(GraphCodeCheck, MissingFileIsToldWithItsTitle)
{
    EXPECT_EQ(Check_Graph_Code(dir.file("none.c")), 4);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, T(273) + dir.file("none.c") + T(274));
    // The title is compared exactly, including its leading blank and small letters.
    EXPECT_EQ(kivtest::promptHistory()[0].title, " check_graph_code");
}

TEST_F(GraphCodeCheck, PwmOutputWithInitZeroIsSwitchedOn)
{
    // Using PWM_1 as an output changes its init to 1, raises the flag and writes
    // src/os_io_tables.h, yet the check itself still returns 0.
    EXPECT_EQ(check({"PWM_OUTPUT_UNI(PWM_1, 1);"}), 0);
    EXPECT_TRUE(gGraphPwmInitChanged);
    EXPECT_EQ(gPWM_PIN_DEF[0].init, "1");
    EXPECT_TRUE(QFileInfo::exists(dir.file("src/os_io_tables.h")));
}

TEST_F(GraphCodeCheck, CurrentOutputSwitchesTheCalibrationTickOn)
{
    // The define starts out commented and indented. ALGIN leaves the file as it is; OUT_CURRENT
    // replaces the whole line, so the two leading blanks go as well. ALGIN has to come first,
    // because afterwards the define is already active.
    writeAll(dir.file("src/graph_defines.h"), "#define A 1\r\n  // #define PWM_ANALOG_IO_TICK 1\r\n");
    EXPECT_EQ(check({"ALGIN(AI_1, 1);"}), 0);
    EXPECT_EQ(readAll(dir.file("src/graph_defines.h")), "#define A 1\r\n  // #define PWM_ANALOG_IO_TICK 1\r\n");
    EXPECT_EQ(check({"OUT_CURRENT(AI_Current, 1);"}), 0);
    EXPECT_EQ(readAll(dir.file("src/graph_defines.h")), "#define A 1\r\n#define PWM_ANALOG_IO_TICK 1\r\n");
}

TEST_F(GraphCodeCheck, VersionAndModuleNameComeFromTheCodeWhenEmpty)
{
    // Blanks around the text are dropped, so " Pump " is stored as Pump.
    EXPECT_EQ(check({"strcpy(EEPROM_SW_Version, \"V2.10\", 8);", "strcpy(EEPROM_Modulname, \" Pump \", 8);"}), 0);
    EXPECT_EQ(gSWVersion, "V2.10");
    EXPECT_EQ(gModuleName, "Pump");
    // A version that is already set wins over the one in the code: V1 stays although the line says
    // V2.10.
    gSWVersion = "V1";
    EXPECT_EQ(check({"strcpy(EEPROM_SW_Version, \"V2.10\", 8);"}), 0);
    EXPECT_EQ(gSWVersion, "V1");
}

TEST(GraphCodeValues, DeviceIndexesAndHelpers)
{
    kivtest::resetAllState();
    kivtest::fillGraphTables();
    EXPECT_EQ(Get_Graph_Device_Index("DIGIN"), 0);
    EXPECT_EQ(Get_Graph_Device_Index("PWM_OUTPUT_KEST_CAN_60A"), 16);
    // Device names are case-sensitive; digin is not found and gives 17, the index just after the
    // 16 of the line above.
    EXPECT_EQ(Get_Graph_Device_Index("digin"), 17);
    bool caseFlag = false;
    QString detail, list, suggestion;
    // Index 17, the result for an unknown device, lets the value pass, while 18 lies beyond it and
    // is refused.
    EXPECT_TRUE(Check_Graph_Value(17, "x", true, caseFlag, detail, list, suggestion));
    EXPECT_FALSE(Check_Graph_Value(18, "x", false, caseFlag, detail, list, suggestion));
    EXPECT_FALSE(Check_Graph_Value(16, "x", true, caseFlag, detail, list, suggestion));
    // a base name of an output with a customer name tells the customer name
    EXPECT_FALSE(Check_Graph_Value(2, "DO_2", false, caseFlag, detail, list, suggestion));
    EXPECT_EQ(detail, "\r\n\r\n" + T(477) + "Pump" + T(478));
    EXPECT_EQ(list, T(479));
    // Registering returns true only for a name that is already there. It then hands back the place
    // of the first use, B1 and not B3, and leaves the count alone, so a, b, a ends at 2.
    GraphOutputValues used;
    int32_t count = 0;
    QString other;
    EXPECT_FALSE(Register_Output_Value(used, count, "a", "B1", other));
    EXPECT_FALSE(Register_Output_Value(used, count, "b", "B2", other));
    EXPECT_TRUE(Register_Output_Value(used, count, "a", "B3", other));
    EXPECT_EQ(other, "B1");
    EXPECT_EQ(count, 2);
    QString s;
    // The first similar name is kept; Pumpe does not replace Pump.
    Note_Similar_Name("Pum", "Pump", s);
    Note_Similar_Name("Pum", "Pumpe", s);
    EXPECT_EQ(s, "Pump");
}

struct Timing {
    const char* name;
    // In order: the name of the baud rate, jump width, prescaler, time segment 1 and time segment
    // 2.
    QStringList boxes;
    int16_t result;
    // Number of the expected message text; 0 means that no box may appear.
    int text;
};
void PrintTo(const Timing& t, std::ostream* os) { *os << t.name; }
// Has no fixture of its own, so the test body sets the language and the prompt handler and clears
// the handler again.
class TimingCheck : public ::testing::TestWithParam<Timing> {};

TEST_P(TimingCheck, RangesOfAUserTiming)
{
    kivtest::resetAllState();
    kivtest::profiles::language(2);
    kivtest::clearPromptHistory();
    P::setScriptedHandler([](const P::Request& r) { return P::defaultAnswer(r); });
    EXPECT_EQ(Check_Timing_Parameters(GetParam().boxes), GetParam().result);
    if (GetParam().text) {
        ASSERT_EQ(kivtest::promptHistory().size(), 1u);
        EXPECT_EQ(kivtest::promptHistory()[0].text, T(GetParam().text));
        EXPECT_EQ(kivtest::promptHistory()[0].title, "Check_Timing_Parameters");
    } else {
        EXPECT_TRUE(kivtest::promptHistory().empty());
    }
    P::clearScriptedHandler();
}

// Only the entry Def-User has its ranges checked; notUser passes with 9 and x. The good case uses
// 64, 16 and 8 for prescaler and segments, and segment1 and segment2 fail one step above with 17
// and 9. A prescaler of abc is reported with the same text as 0.
INSTANTIATE_TEST_SUITE_P(Boxes, TimingCheck,
                         ::testing::Values(Timing{"notUser", {"125 KBIT", "9", "x"}, 0, 0},
                                           Timing{"good", {"Def-User", "1", "64", "16", "8"}, 0, 0},
                                           Timing{"jump", {"Def-User", "5", "1", "1", "1"}, 5, 265},
                                           Timing{"prescaler", {"Def-User", "1", "0", "1", "1"}, 5, 266},
                                           Timing{"segment1", {"Def-User", "1", "1", "17", "1"}, 5, 267},
                                           Timing{"segment2", {"Def-User", "1", "1", "1", "9"}, 5, 268},
                                           Timing{"notANumber", {"Def-User", "1", "abc", "1", "1"}, 5, 266}),
                         [](const ::testing::TestParamInfo<Timing>& i) { return std::string(i.param.name); });

} // namespace
