// Device-specific code: the question, the generated function byte for byte, the terminal
// tables, the pin description and the limits.
#include "graph/toolchain/build_globals.h"
#include "graph/toolchain/specific_device.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/graph/eagle_rig.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include "kiv_test_paths.h"
#include "tests/common/station_profiles.h"

namespace P = kiv::prompt;
using kivtest::readAll;
using kivtest::writeAll;

namespace {

const QString kFixtures = QStringLiteral(KIV_SOURCE_DIR "/tests/graph/fixtures/specific/");

// The fixture for the device-specific generator. Tests either write a graph_code.c into the
// scratch folder and run the file functions on it, or hand lines straight to specificDeviceText
// through generated(). Yes/no questions are answered from the answers list in order, and the
// prompt history then shows what was asked.
class SpecificDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        kivtest::clearPromptHistory();
        P::setScriptedHandler([this](const P::Request& r) {
            P::Answer a = P::defaultAnswer(r);
            // Only yes/no and yes/no/cancel questions use up an entry; other boxes get their
            // default answer. An empty list answers No, so a question the test did not plan for is
            // declined.
            if (r.style & P::YesNo || (r.style & 7) == P::YesNoCancel)
                a.button = answers.isEmpty() ? P::No : answers.takeFirst();
            return a;
        });
    }
    // The handler holds a pointer to this fixture, so it has to go before the object is destroyed.
    void TearDown() override { P::clearScriptedHandler(); }
    // graph_code.c in the scratch folder from lines.
    QString graphCode(const QStringList& body, const QString& head = "const index_type MEMBITARRAY_INDICES = 10;")
    {
        const QString path = dir.file("src/graph_code.c");
        // The file gets CRLF line ends, while generated() passes lines that carry no line end at
        // all. The number in head is the border between the two groups of nets.
        writeAll(path, (head + "\r\nvoid graphcode(void)\r\n{\r\n" + body.join("\r\n") + "\r\n}\r\n").toLatin1());
        return path;
    }
    QString generated(const QStringList& body, const QString& head = "const index_type MEMBITARRAY_INDICES = 10;")
    {
        QString error;
        const QStringList lines = QString(head + "\nvoid graphcode(void)\n{\n" + body.join('\n') + "\n}").split('\n');
        const QByteArray text = kiv::graph::specificDeviceText(lines, error);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return QString::fromLatin1(text);
    }

    kivtest::ScratchDir dir;
    // Taken from the front, one for each question, so the order must follow the order of the calls
    // in the test.
    QList<int> answers;
};

TEST_F(SpecificDevice, FixtureGivesTheExpectedFileByteForByte)
{
    const QString path = dir.file("src/graph_code.c");
    writeAll(path, readAll(kFixtures + "graph_code.c"));
    // Yes goes to the question of the check, which makes it return 7; No goes to the closing
    // question of the generator. No overwrite question comes between them, since the target does
    // not exist yet.
    answers = {P::Yes, P::No};
    EXPECT_EQ(Check_Graphcode_Specific_Device(path), 7);
    EXPECT_EQ(generate_code_specific_device(path), 0);
    EXPECT_EQ(readAll(dir.file("src/graph_code_specific.c")), readAll(kFixtures + "graph_code_specific.c"));
    ASSERT_EQ(kivtest::promptHistory().size(), 2u);
    EXPECT_EQ(kivtest::promptHistory()[1].text, LNG_Get_Text(271));
    EXPECT_EQ(kivtest::promptHistory()[1].title, "generate_code...");
}

TEST_F(SpecificDevice, OverwriteDeclinedKeepsTheOldFile)
{
    const QString path = dir.file("src/graph_code.c");
    writeAll(path, readAll(kFixtures + "graph_code.c"));
    writeAll(dir.file("src/graph_code_specific.c"), "old");
    // No and Cancel must both count as declined: the result is 6 and the old content stays.
    for (int answer : {P::No, P::Cancel}) {
        answers = {answer};
        kivtest::clearPromptHistory();
        EXPECT_EQ(generate_code_specific_device(path), 6);
        EXPECT_EQ(readAll(dir.file("src/graph_code_specific.c")), "old");
        ASSERT_FALSE(kivtest::promptHistory().empty());
        EXPECT_EQ(kivtest::promptHistory()[0].text, dir.file("src/graph_code_specific.c") + LNG_Get_Text(269));
        EXPECT_EQ(kivtest::promptHistory()[0].title, LNG_Get_Text(270));
    }
    // The first answer allows the overwrite, the second declines the closing question, which does
    // not change the result 0.
    answers = {P::Yes, P::No};
    EXPECT_EQ(generate_code_specific_device(path), 0);
    EXPECT_EQ(readAll(dir.file("src/graph_code_specific.c")), readAll(kFixtures + "graph_code_specific.c"));
}

// The result is 7 only when the question was asked and answered with Yes; each other way out gives
// 6.
struct Question {
    const char* name;
    const char* line;
    int answer;
    int16_t result;
    bool asked;
};
void PrintTo(const Question& q, std::ostream* os) { *os << q.name; }
class SpecificQuestion : public SpecificDevice, public ::testing::WithParamInterface<Question> {};

TEST_P(SpecificQuestion, AskedOnlyForTheFourTerminalCalls)
{
    const Question& q = GetParam();
    answers = {q.answer};
    EXPECT_EQ(Check_Graphcode_Specific_Device(graphCode({"AND2(1, 2, 3);", q.line})), q.result);
    EXPECT_EQ(kivtest::promptHistory().size(), q.asked ? 1u : 0u);
    if (q.asked)
        EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(286));
}

// The rows that are not asked hold Yes as their answer, so a question asked by mistake would turn
// their 6 into 7. The out32 row has leading blanks, which must not hide the call.
INSTANTIATE_TEST_SUITE_P(Lines, SpecificQuestion,
                         ::testing::Values(Question{"in1Yes", "SPECIFIC_IN1(a, 3);", P::Yes, 7, true},
                                           Question{"in1No", "SPECIFIC_IN1(a, 3);", P::No, 6, true},
                                           Question{"out32", "  SPECIFIC_OUT32(b, 4);", P::Yes, 7, true},
                                           Question{"in2NotAsked", "SPECIFIC_IN2(a, 3);", P::Yes, 6, false},
                                           Question{"none", "OR2(1, 2, 3);", P::Yes, 6, false}),
                         [](const ::testing::TestParamInfo<Question>& i) { return std::string(i.param.name); });

TEST_F(SpecificDevice, MissingFileIsToldByBoth)
{
    EXPECT_EQ(Check_Graphcode_Specific_Device(dir.file("none.c")), 6);
    EXPECT_EQ(generate_code_specific_device(dir.file("none.c")), 6);
    // Each function shows its own box, in call order, with the path between two texts of its own.
    ASSERT_EQ(kivtest::promptHistory().size(), 2u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(288) + dir.file("none.c") + LNG_Get_Text(289));
    EXPECT_EQ(kivtest::promptHistory()[1].text, LNG_Get_Text(290) + dir.file("none.c") + LNG_Get_Text(291));
}

TEST_F(SpecificDevice, NetsOnBothSidesOfTheBorderAndWidthRuns)
{
    // Nets 1, 2, 30 and 40 belong to terminals, so F leaves 12, 3 and 5 as internal nets. With the
    // border at 10, nets 3 and 5 count as Merker:2 and net 12 as Merker32:1, together
    // merker_max=3. SPECIFIC_IN2 is counted with SPECIFIC_IN32, hence Bit32E:2. The parameters are
    // sorted, so net_3 comes first although F names 12 before it. In the call, -2, 0 and y stay as
    // they are.
    const QString text = generated({"SPECIFIC_IN1(A, 1);", "SPECIFIC_IN2(B, 2);", "SPECIFIC_IN32(C, 30);",
                                    "SPECIFIC_OUT1(X, 40);", "F(1, 12, 3, 5, -2, 0, y);"});
    EXPECT_TRUE(text.contains("\"SPECIFIC_DEVICEx:1xx:Merker:2:Merker32:1:Bit1E:1:Bit32E:2:Bit1A:1\",")) << text.toStdString();
    EXPECT_TRUE(text.contains("void SPECIFIC_DEVICEx(index_type net_3,\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("    F(a, net_12, net_3, net_5, -2, 0, y);\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("merker_max=3 / merker_border=10"));
}

struct Desc {
    const char* name;
    QStringList body;
    const char* expect;
};
void PrintTo(const Desc& d, std::ostream* os) { *os << d.name; }
class PinDescription : public SpecificDevice, public ::testing::WithParamInterface<Desc> {};

TEST_P(PinDescription, CountsNetsAndRuns)
{
    const QString text = generated(GetParam().body);
    // The quotes and the comma are part of the search, so a description with a further group at
    // its end does not match.
    EXPECT_TRUE(text.contains(QString("\"") + GetParam().expect + "\",")) << text.toStdString();
}

// A group with no members is left out of the description, as Merker32 is in the first row. In the
// last row G uses only the terminal nets 1 and 2, yet Merker:1 remains, because net 0 stands in
// when there is no internal net.
INSTANTIATE_TEST_SUITE_P(
    Plans, PinDescription,
    ::testing::Values(Desc{"allBelow", {"SPECIFIC_IN1(a, 1);", "SPECIFIC_OUT1(b, 2);", "G(3, 4);"},
                           "SPECIFIC_DEVICEx:1xx:Merker:2:Bit1E:1:Bit1A:1"},
                      Desc{"allAbove", {"SPECIFIC_IN1(a, 1);", "SPECIFIC_OUT32(b, 2);", "G(13, 14);"},
                           "SPECIFIC_DEVICEx:1xx:Merker32:2:Bit1E:1:Bit32A:1"},
                      Desc{"noInternalNet", {"SPECIFIC_IN1(a, 1);", "SPECIFIC_OUT1(b, 2);", "G(1, 2);"},
                           "SPECIFIC_DEVICEx:1xx:Merker:1:Bit1E:1:Bit1A:1"}),
    [](const ::testing::TestParamInfo<Desc>& i) { return std::string(i.param.name); });

TEST_F(SpecificDevice, NoInternalNetStillWritesNetZero)
{
    const QString text = generated({"SPECIFIC_IN1(a, 1);", "SPECIFIC_OUT1(b, 2);", "G(1, 2);"});
    EXPECT_TRUE(text.contains("void SPECIFIC_DEVICEx(index_type net_0,\r\n")) << text.toStdString();
}

TEST_F(SpecificDevice, SpecificValKeepsItsFirstArgument)
{
    // The first argument is kept as the number 1 even though net 1 is terminal a. The second 1 is
    // replaced by a, and 7 becomes net_7.
    const QString text = generated({"SPECIFIC_IN1(a, 1);", "SPECIFIC_OUT1(b, 2);", "SPECIFIC_VAL(1, 1, 7);"});
    EXPECT_TRUE(text.contains("    SPECIFIC_VAL(1, a, net_7);\r\n")) << text.toStdString();
}

struct Limit {
    const char* name;
    int inputs, statements;
    bool written;
    int box; // text id of a box before the end, 0 none
};
void PrintTo(const Limit& l, std::ostream* os) { *os << l.name; }
class SpecificLimits : public SpecificDevice, public ::testing::WithParamInterface<Limit> {};

TEST_P(SpecificLimits, OverflowWritesNothing)
{
    const Limit& l = GetParam();
    QStringList body;
    // Inputs take nets from 1 up to at most 52, well away from 500, 600 and 601, so no input
    // shares a net with the output or with G.
    for (int i = 0; i < l.inputs; ++i)
        body << QString("SPECIFIC_IN1(i%1, %2);").arg(i).arg(i + 1);
    body << "SPECIFIC_OUT1(o, 500);";
    for (int i = 0; i < l.statements; ++i)
        body << "G(600, 601);";
    const QString path = graphCode(body);
    answers = {P::No};
    EXPECT_EQ(generate_code_specific_device(path), l.written ? 0 : 6);
    EXPECT_EQ(QFileInfo::exists(dir.file("src/graph_code_specific.c")), l.written);
    QStringList texts;
    for (const P::Request& r : kivtest::promptHistory())
        texts << r.text;
    // The box may stand anywhere in the history, while the "ERROR: " text of a refused run must be
    // the last one. With box 0 no text is looked for here.
    if (l.box)
        EXPECT_TRUE(texts.contains(LNG_Get_Text(l.box))) << texts.join('\n').toStdString();
    if (!l.written)
        EXPECT_TRUE(texts.last().startsWith("ERROR: ")) << texts.join('\n').toStdString();
}

// Input 51 still gets written but brings up text 327; input 52 brings up the same text and stops
// the run without a file. For the G statements 101 are written and 102 are refused.
INSTANTIATE_TEST_SUITE_P(Tables, SpecificLimits,
                         ::testing::Values(Limit{"fifty", 50, 1, true, 0}, Limit{"fiftyOneWarned", 51, 1, true, 327},
                                           Limit{"fiftyTwo", 52, 1, false, 327},
                                           Limit{"hundredOneStatements", 1, 101, true, 0},
                                           Limit{"hundredTwoStatements", 1, 102, false, 0}),
                         [](const ::testing::TestParamInfo<Limit>& i) { return std::string(i.param.name); });

TEST_F(SpecificDevice, TerminalWithoutCommaWritesNothing)
{
    answers = {P::No};
    // Without a comma the terminal has no net number, so the run ends with 6 before any file is
    // made.
    EXPECT_EQ(generate_code_specific_device(graphCode({"SPECIFIC_IN1(a);", "G(1);"})), 6);
    EXPECT_FALSE(QFileInfo::exists(dir.file("src/graph_code_specific.c")));
}

TEST(SpecificHelpers, BracketsNetsAndStableSort)
{
    EXPECT_EQ(Get_Bracket_Text("F(a, b) (c)"), "a, b");
    EXPECT_EQ(Get_Bracket_Text("none"), "");
    // The last argument is a count here: only 1 and 5 are searched, so the 9 in third place is not
    // found.
    EXPECT_TRUE(Net_In_List(5, {1, 5, 9}, 2));
    EXPECT_FALSE(Net_In_List(9, {1, 5, 9}, 2));
    // The fourth field is the sort key, read as a leading number: " 2x" gives 2 and "none" gives
    // 0. The keys 2, 1, 2, 0 put d first, then b, then a before c, because equal keys keep their
    // order.
    SpecificTerminals t{{"a", "1", "0", " 2x"}, {"b", "2", "0", "1"}, {"c", "3", "0", "2"}, {"d", "4", "0", "none"}};
    // Unlike in Net_In_List, the number passed to both sorts is the last index, so 3 covers four
    // terminals and 2 below covers three nets.
    Sort_Specific_Terminals(t, 3);
    EXPECT_EQ(t[0].name + t[1].name + t[2].name + t[3].name, "dbac");
    std::vector<int16_t> nets{12, 3, 5};
    Sort_Net_Numbers(nets, 2);
    EXPECT_EQ(nets, (std::vector<int16_t>{3, 5, 12}));
}

} // namespace
