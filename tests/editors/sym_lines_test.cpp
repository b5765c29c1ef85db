// The symbol files' line functions and number reading.
#include "graph/editors/sym/sym_lines.h"
#include "graph/editors/sym/sym_number.h"
#include "tests/editors/sym_fixture.h"
#include "tests/common/recorders.h"

namespace kivtest {
namespace {

// One text and the number symVal must read from it. These cases and SymNumbers below use no
// SymTest, so they run without the scripted boxes and the reset of the shared state.
struct ValCase {
    const char* text;
    double value;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// when a case fails. The quotes keep an empty text or leading blanks visible.
void PrintTo(const ValCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
class SymVal : public ::testing::TestWithParam<ValCase> {};
TEST_P(SymVal, ReadsLikeTheFiles)
{
    EXPECT_DOUBLE_EQ(kiv::sym::symVal(QString::fromLatin1(GetParam().text)), GetParam().value);
}
// Reading stops at the first character that cannot continue the number, so "8-" gives 8 and "0x10"
// gives 0. Blanks inside are skipped (" 1 2" is 12), D serves as an exponent letter, &H and &O
// introduce hexadecimal and octal, and an exponent without digits is dropped ("3e" is 3).
INSTANTIATE_TEST_SUITE_P(Texts, SymVal,
                         ::testing::Values(ValCase{"0.1", 0.1}, ValCase{"8-", 8}, ValCase{"0x10", 0}, ValCase{" 1 2", 12},
                                           ValCase{"-2.5e1", -25}, ValCase{"1D2", 100}, ValCase{"&H1F", 31},
                                           ValCase{"&O17", 15}, ValCase{"abc", 0}, ValCase{"", 0}, ValCase{".5", 0.5},
                                           ValCase{"\t+7\n", 7}, ValCase{"3e", 3}));

TEST(SymNumbers, RoundingAndShortestForms)
{
    // Halves go to the even neighbour: 2.5 becomes 2 but 3.5 becomes 4.
    EXPECT_EQ(kiv::sym::roundToInt32(2.5), 2);
    EXPECT_EQ(kiv::sym::roundToInt32(3.5), 4);
    EXPECT_EQ(kiv::sym::roundToInt32(-2.5), -2);
    EXPECT_EQ(kiv::sym::shortestDecimal(0.1), "0.1");
    EXPECT_EQ(kiv::sym::shortestDecimal(1), "1");
    EXPECT_EQ(kiv::sym::shortestDecimal(-0.25), "-0.25");
    EXPECT_EQ(kiv::sym::shortestDecimal(1e20), "1e+20");
    EXPECT_EQ(kiv::sym::decimalPlaces(0.01), 2);
    EXPECT_EQ(kiv::sym::decimalPlaces(0.5), 1);
    EXPECT_EQ(kiv::sym::decimalPlaces(10), 0);
    // Both letter cases are accepted. Empty text, other characters and a ninth digit, which would
    // no longer fit 32 bits, give no value.
    EXPECT_EQ(kiv::sym::hexDigitsValue("1fFFffFF"), 0x1FFFFFFFu);
    EXPECT_FALSE(kiv::sym::hexDigitsValue("zz"));
    EXPECT_FALSE(kiv::sym::hexDigitsValue(""));
    EXPECT_FALSE(kiv::sym::hexDigitsValue("123456789"));
}

// Built on SymTest because some line functions show boxes, which the fixture answers and records.
class SymLines : public SymTest {};

TEST_F(SymLines, KeysValuesCommentsAndSections)
{
    EXPECT_EQ(getSymKey("ID=100h"), "ID");
    // An enumeration line is recognised by its leading word, although its first "=" comes later,
    // inside the brackets.
    EXPECT_EQ(getSymKey("enum Gear(0=\"P\")"), "enum");
    EXPECT_EQ(getSymKey("no equals"), "");
    // The value starts behind the first "=" only, and a trailing comment stays part of it.
    EXPECT_EQ(getSymValue("a=b=c // x"), "b=c // x");
    EXPECT_EQ(getSymValue("none"), "");
    EXPECT_EQ(getSymComment("ID=100h\t//  CAN2;P:X  "), "CAN2;P:X");
    EXPECT_EQ(getSymComment("ID=100h"), "");
    EXPECT_EQ(getSymSection("{SEND}"), "SEND");
    EXPECT_EQ(getSymSection("{SEND"), "");
    EXPECT_EQ(getSymBlockName("[Motor_1] trailing"), "Motor_1");
    EXPECT_EQ(getSymBlockName("[Motor"), "");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SymLines, BlockNameWarnsOncePerBadCharacter)
{
    // The name comes back unchanged in spite of the warnings: "-" and "." each raise one box.
    EXPECT_EQ(getSymBlockName("[Mo-t.r]"), "Mo-t.r");
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0], LNG_Get_Text(3108) + ": " + LNG_Get_Text(3105) + "[Mo-t.r]" + LNG_Get_Text(3106) + "-" +
                        LNG_Get_Text(3107));
}

TEST_F(SymLines, BusFromTheCommentEntries)
{
    // A later entry overrides an earlier one, but an empty first entry means bus 0 whatever
    // follows it.
    EXPECT_EQ(getSymCanBus({"CAN1", "CAN3"}), "CAN_BUS_3");
    EXPECT_EQ(getSymCanBus({"", "CAN2"}), "CAN_BUS_0");
    EXPECT_EQ(getSymCanBus({}), "CAN_BUS_0");
    EXPECT_EQ(getSymCanBus({"CAN4 CAN2"}), "CAN_BUS_2");
    EXPECT_EQ(getSymCanBus({"P:X", "xCAN1x"}), "CAN_BUS_1");
}

TEST_F(SymLines, VarAndMuxTokens)
{
    // Tokens count from 0 here: name, type, start bit, length. In getSymMuxToken below the name is
    // token 1.
    const QString v = "Speed unsigned 8,16 -m /u:km/h";
    EXPECT_EQ(getSymVarToken(v, 0), "Speed");
    EXPECT_EQ(getSymVarToken(v, 1), "unsigned");
    EXPECT_EQ(getSymVarToken(v, 2), "8");
    EXPECT_EQ(getSymVarToken(v, 3), "16");
    // The blank in a quoted name becomes an underscore and does not shift the tokens behind it.
    EXPECT_EQ(getSymVarToken("\"Oil temp\" SIGNED 0,8", 0), "Oil_temp");
    EXPECT_EQ(getSymVarToken("\"Oil temp\" SIGNED 0,8", 3), "8");
    // Missing parts have different fallbacks: a lone word gives "not_found" as name and "" as
    // start, while a line that has a type gives "0" for the missing numbers.
    EXPECT_EQ(getSymVarToken("Lonely", 0), "not_found");
    EXPECT_EQ(getSymVarToken("Lonely", 2), "");
    EXPECT_EQ(getSymVarToken("A int", 2), "0");
    EXPECT_EQ(getSymVarToken("A int 4", 3), "0");

    EXPECT_EQ(getSymMuxToken("Mode 0,8 1Fh // c", 1), "Mode");
    EXPECT_EQ(getSymMuxToken("Mode 0,8 1Fh // c", 2), "0");
    EXPECT_EQ(getSymMuxToken("Mode 0,8 1Fh // c", 3), "8");
    EXPECT_EQ(getSymMuxToken("Mode 0,8 1Fh // c", 4), "1Fh");
    EXPECT_EQ(getSymMuxToken("\"Op mode\" 4,4 2", 1), "Op_mode");
    EXPECT_EQ(getSymMuxToken("\"Op mode\" 4,4 2", 4), "2");
    // In the form with a TAB, used by the "*=" lines of format 3.1, the value follows the name
    // directly, so it is token 2 and token 3 is empty.
    EXPECT_EQ(getSymMuxToken("P\t5 ", 1), "P");
    EXPECT_EQ(getSymMuxToken("P\t5 ", 2), "5");
    EXPECT_EQ(getSymMuxToken("P\t5 ", 3), "");
}

TEST_F(SymLines, FlagsAndOptions)
{
    const QString l = "Var=T signed 0,8 -h -m /u: km/h /f:0.01 /o:-40 /d:3";
    EXPECT_EQ(getSymFlag(l, u'm'), 1);
    // The flag part ends at the first option, so a -m behind /u: does not count.
    EXPECT_EQ(getSymFlag("Var=T signed 0,8 /u:x -m", u'm'), 0);
    EXPECT_EQ(getSymOutputFormat(l), "HEX");
    EXPECT_EQ(getSymOutputFormat("Var=T signed 0,8"), "DEC");
    // The blank after "/u:" is skipped and the unit ends at the next slash, so "km/h" is cut to
    // "km".
    EXPECT_EQ(getSymOption(l, u'u'), "km");
    EXPECT_EQ(getSymOption(l, u'f'), "0.01");
    EXPECT_EQ(getSymOption(l, u'o'), "-40");
    // No /p: stands in the line: the decimal places are derived from the factor, 0.01 giving 2.
    // Without /f: the factor is 1 and the places are 0.
    EXPECT_EQ(getSymOption(l, u'p'), "2");
    EXPECT_EQ(getSymOption(l, u'd'), "3");
    EXPECT_EQ(getSymOption("Var=T signed 0,8 /f:0.5", u'p'), "1");
    EXPECT_EQ(getSymOption("Var=T signed 0,8", u'f'), "1");
    EXPECT_EQ(getSymOption("Var=T signed 0,8", u'p'), "0");
    EXPECT_EQ(getSymOption("Var=T signed 0,8", u'u'), "");
}

// A flag counts only as a word of its own in the line's flag part: never inside a name,
// an option or a comment.
struct FlagCase {
    const char* line;
    int16_t motorola;
    const char* format;
};
void PrintTo(const FlagCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }
class SymFlags : public SymTest, public ::testing::WithParamInterface<FlagCase> {};
TEST_P(SymFlags, OnlyWordsOfTheFlagPart)
{
    const QString line = QString::fromLatin1(GetParam().line);
    EXPECT_EQ(getSymFlag(line, u'm'), GetParam().motorola);
    EXPECT_EQ(getSymOutputFormat(line), QString::fromLatin1(GetParam().format));
}
// Blanks and TABs both separate flags, and a combined "-mh" is neither of them. The last line has
// no type word and yields no flag at all.
INSTANTIATE_TEST_SUITE_P(
    Lines, SymFlags,
    ::testing::Values(FlagCase{"Var=temp-max unsigned 0,8", 0, "DEC"},
                      FlagCase{"Var=temp-max unsigned 0,8 -m", 1, "DEC"},
                      FlagCase{"Var=T unsigned 0,8 /u:x // see -h and -m", 0, "DEC"},
                      FlagCase{"Var=T unsigned 0,8 -h\t-m /u:x", 1, "HEX"},
                      FlagCase{"Var=\"a -m -h\" unsigned 0,8", 0, "DEC"},
                      FlagCase{"Var=T unsigned 0,8 -mh", 0, "DEC"},
                      FlagCase{"a=temp-max\tunsigned ", 0, "DEC"},
                      FlagCase{"a=temp-hot\tunsigned -m", 1, "DEC"},
                      FlagCase{"b=T\tsigned -h /u:-m // -m", 0, "HEX"},
                      FlagCase{"c=T -h -m", 0, "DEC"}));

TEST_F(SymLines, PictureBitsAndRuns)
{
    // Blanks only group the picture; without them two bytes of 8 characters remain.
    const QString bits = getSymPictureBits(" aaaaaaaa --bb--bb ");
    EXPECT_EQ(bits.size(), 16);
    int16_t n = 0;
    // A run ends where the letter changes, so b appears twice, at 8 and at 12, each 2 bits long.
    const auto runs = getSymPictureSignals(bits, n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(runs[0].variable_Name, "a");
    EXPECT_EQ(runs[0].bit_start, "0");
    EXPECT_EQ(runs[0].bit_length, "8");
    EXPECT_EQ(runs[1].variable_Name, "b");
    EXPECT_EQ(runs[1].bit_start, "8");
    EXPECT_EQ(runs[1].bit_length, "2");
    EXPECT_EQ(runs[2].bit_start, "12");
    EXPECT_EQ(runs[2].bit_length, "2");
    // Bits are mirrored within their byte: position 12 is the fifth place of byte 1, hence 8 + 7 -
    // 4 = 11.
    EXPECT_EQ(kiv::sym::pictureBit(0), 7);
    EXPECT_EQ(kiv::sym::pictureBit(12), 11);
}

TEST_F(SymLines, EnumerationsNamesAndFaults)
{
    ENUM_STR e;
    // Names are made usable as identifiers: a purely numeric one gets "nr" in front, blank and
    // slash become underscores, "&" and "." are dropped.
    EXPECT_TRUE(getSymEnum("enum Gear_State(0=\"Park\", 1=\"1\", 2=\"Off\", -3=\"a b/c&d.e\")", e, 0));
    EXPECT_EQ(e.enum_name, "Gear_State");
    EXPECT_EQ(e.member_names, (std::vector<QString>{"Park", "nr1", "Off", "a_b_cde"}));
    EXPECT_EQ(e.member_values, (std::vector<int32_t>{0, 1, 2, -3}));
    ENUM_STR f;
    // With the last argument 1 the enumeration's name goes in front. The second "Off" would repeat
    // Mode_Off, so its value 1 is appended.
    EXPECT_TRUE(getSymEnum("enum Mode(0=\"Off\", 1=\"Off\", 5=\"On\")//c", f, 1));
    EXPECT_EQ(f.member_names, (std::vector<QString>{"Mode_Off", "Mode_Off_1", "Mode_On"}));
    ENUM_STR g;
    // Of a name with an underscore only the part behind it serves as prefix.
    EXPECT_TRUE(getSymEnum("enum Gear_State(7=\"Park\")", g, 1));
    EXPECT_EQ(g.member_names, (std::vector<QString>{"State_Park"}));
    ENUM_STR h;
    // Member names are kept unique across calls, so this result depends on the first call above
    // having used "Off".
    EXPECT_TRUE(getSymEnum("enum H(1=\"Off\")", h, 0));
    EXPECT_EQ(h.member_names, (std::vector<QString>{"Off_1"})); // Off given out above
    EXPECT_TRUE(boxes().isEmpty());

    struct Fault {
        const char* text;
        int16_t id;
        // Members read before the fault stay in the result even though the call returns false.
        size_t kept;
    };
    for (const Fault& c : {Fault{"enum X(0=\"A\", 1)", 3119, 1}, Fault{"enum X(0=\"A\", 1=\"B)", 3120, 1},
                           Fault{"enum X(0=\"A\", xyz)", 3121, 1}}) {
        // The history grows over the loop; without this the count of one box would fail from the
        // second case on.
        kivtest::clearPromptHistory();
        ENUM_STR r;
        EXPECT_FALSE(getSymEnum(QString::fromLatin1(c.text), r, 0)) << c.text;
        EXPECT_EQ(r.member_names.size(), c.kept) << c.text;
        ASSERT_EQ(boxes().size(), 1) << c.text;
        EXPECT_TRUE(boxes()[0].startsWith("getSymEnum: " + LNG_Get_Text(c.id))) << c.text;
    }
}

} // namespace
} // namespace kivtest
