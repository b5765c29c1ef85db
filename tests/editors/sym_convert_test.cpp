// The direction swap and the enumeration converter, read back with the symbol-file reader.
#include "graph/editors/sym/sym_convert.h"
#include "graph/editors/sym/sym_import.h"
#include "tests/editors/sym_fixture.h"

#include <QFileInfo>

namespace kivtest {
namespace {

class SymConvert : public SymTest {};

TEST_F(SymConvert, TheSwapExchangesSendAndReceiveAndAddsOneEmptyLine)
{
    const QString src = writeFile("a.sym", {"FormatVersion=5.0 // Do not edit!", "{SEND}", "[A]", "ID=100h", "{RECEIVE}",
                                            "[B]", "ID=101h", "{SENDRECEIVE}", "[C]", "ID=102h", "x {SEND} {SEND}"});
    const QString target = writeFile("a_PCAN.sym", {"old content"});
    ASSERT_EQ(CreateSymDirChange(src, target), 0);
    EXPECT_EQ(readText(target), "FormatVersion=5.0 // Do not edit!\r\n{RECEIVE}\r\n[A]\r\nID=100h\r\n{SEND}\r\n[B]\r\n"
                                "ID=101h\r\n{SENDRECEIVE}\r\n[C]\r\nID=102h\r\nx {RECEIVE} {RECEIVE}\r\n\r\n");
    ASSERT_EQ(loadSymFile(target), 0);
    ASSERT_EQ(gCAN_Block_Count, 3);
    EXPECT_EQ(gCAN_Block[0].send, "0");
    EXPECT_EQ(gCAN_Block[1].send, "1");
    EXPECT_EQ(gCAN_Block[2].send, "0");

    EXPECT_EQ(CreateSymDirChange(dir.file("missing.sym"), target), 4);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith("CreateSymDirChange: ERROR: \""));
    EXPECT_EQ(CreateSymDirChange(src, dir.file("no/folder/x.sym")), 4);
}

struct DefineCase {
    const char* line;
    int16_t status;
    const char* name;
    int32_t value;
};
void PrintTo(const DefineCase& c, std::ostream* os) { *os << c.line; }
class SymDefines : public ::testing::TestWithParam<DefineCase> {};
TEST_P(SymDefines, NameAndValue)
{
    QString name;
    int32_t value = 12345;
    EXPECT_EQ(getSymDefine(QString::fromLatin1(GetParam().line), name, value), GetParam().status);
    EXPECT_EQ(name.toStdString(), GetParam().name);
    EXPECT_EQ(value, GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(
    Lines, SymDefines,
    ::testing::Values(DefineCase{"#define X 3", 0, "X", 3}, DefineCase{"#define  X   40000", 0, "X", 40000},
                      DefineCase{"#define X 0x10", 0, "X", 16}, DefineCase{"#define X 0X1fU", 0, "X", 31},
                      DefineCase{"#define X 010", 0, "X", 8}, DefineCase{"#define X 10UL", 0, "X", 10},
                      DefineCase{"#define X -5", 0, "X", -5}, DefineCase{"#define X 0xFFFFFFFF", 0, "X", -1},
                      DefineCase{"#define X 2.5", 0, "X", 2}, DefineCase{"#define X FOO", 0, "X", 0},
                      DefineCase{"#define X 99999999999", 8, "X", 12345}, DefineCase{"#define X", 7, "X", 12345},
                      DefineCase{"#ifndef GUARD_H", 7, "GUARD_H", 12345}, DefineCase{"int a;", 6, "", 12345},
                      DefineCase{"#define\tX 3", 6, "", 12345}, DefineCase{"#define ", 6, "", 12345}));

TEST_F(SymConvert, HeaderConstantsAndEnumerationsBecomeAnEnumerationFile)
{
    const QString h = writeFile("defs.h", {"#ifndef DEFS_H", "#define DEFS_H 1", "#define A 0x10 // sixteen",
                                           "#define B 40000", "/* a */ #define C 3", "#define D 4 /* four */",
                                           "/* several", "#define E 5", "lines */ #define F 6", "#define G",
                                           "typedef enum {", "  RED,", "  GREEN = 5, // five", "  BLUE", "} Colour;",
                                           "enum mode", "{", "  ON = -2,", "", "  OFF,", "  BIG = 100000,", "};",
                                           "#endif"});
    ASSERT_EQ(CreateEnumSymFile(h), 0);
    const QString sym = h + ".sym";
    EXPECT_EQ(readLines(sym), (QStringList{"FormatVersion=3.1 // Do not edit!", "MuxChar=*", "DecimalSeparator=.",
                                           "UniqueVariables=True", "", "{ENUMS}",
                                           "enum Enum_Defines(16=\"A\", 40000=\"B\", 3=\"C\", 4=\"D\", 6=\"F\")",
                                           "enum Colour(0=\"RED\", 5=\"GREEN\", 6=\"BLUE\")",
                                           "enum Enum2(-2=\"ON\", -1=\"OFF\", 100000=\"BIG\")"}));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0], "CreateEnumSymFile: " + LNG_Get_Text(3114) + sym + LNG_Get_Text(3115));

    gCANDP_Enum_Read_Active = 1;
    ASSERT_EQ(loadSymFile(sym), 0);
    ASSERT_EQ(gEnum_List_Count, 3);
    EXPECT_EQ(gEnum_List[2].member_values, (std::vector<int32_t>{-2, -1, 100000}));
    EXPECT_EQ(gEnum_List[1].member_names, (std::vector<QString>{"RED", "GREEN", "BLUE"}));
}

TEST_F(SymConvert, LongEnumerationsAreSpreadOverLinesOfAtMost80Characters)
{
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("#define A_RATHER_LONG_CONSTANT_NAME_%1 %1").arg(i);
    const QString h = writeFile("long.h", lines);
    ASSERT_EQ(CreateEnumSymFile(h), 0);
    const QStringList out = readLines(h + ".sym").mid(6);
    ASSERT_GT(out.size(), 3);
    EXPECT_TRUE(out[0].startsWith("enum Enum_Defines(0=\"A_RATHER"));
    for (int i = 0; i < out.size(); ++i) {
        EXPECT_LE(out[i].size(), 80) << i;
        if (i > 0) {
            EXPECT_TRUE(out[i].startsWith("  ")) << i;
        }
    }
    EXPECT_TRUE(out.last().endsWith("11=\"A_RATHER_LONG_CONSTANT_NAME_11\")"));
    gCANDP_Enum_Read_Active = 1;
    ASSERT_EQ(loadSymFile(h + ".sym"), 0);
    ASSERT_EQ(gEnum_List_Count, 1);
    EXPECT_EQ(gEnum_List[0].member_names.size(), 12u);
    EXPECT_EQ(gEnum_List[0].member_values.back(), 11);
}

struct HeaderCase {
    const char* name;
    QStringList lines;
    int16_t status;
    QStringList boxes; // text ids + their arguments, as shown
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
class SymHeaderFaults : public SymConvert, public ::testing::WithParamInterface<HeaderCase> {};
TEST_P(SymHeaderFaults, WriteNoFile)
{
    const QString h = writeFile("bad.h", GetParam().lines);
    EXPECT_EQ(CreateEnumSymFile(h), GetParam().status);
    EXPECT_FALSE(QFileInfo::exists(h + ".sym"));
    QStringList want;
    for (const QString& b : GetParam().boxes) {
        QString t = b;
        for (int id : {3111, 3112, 3113, 3116})
            t.replace(QStringLiteral("<%1>").arg(id), LNG_Get_Text(int16_t(id)));
        want << t;
    }
    EXPECT_EQ(boxes(), want);
}
INSTANTIATE_TEST_SUITE_P(
    Headers, SymHeaderFaults,
    ::testing::Values(
        HeaderCase{"DefineWithoutName", {"#define ", "#define X 1"}, 4,
                   {"CreateEnumSymFile: <3111>#define ", "CreateEnumSymFile: <3113>0"}},
        HeaderCase{"IfndefWithoutName", {"#define X 1", "#ifndef "}, 4,
                   {"CreateEnumSymFile: <3112>#ifndef ", "CreateEnumSymFile: <3113>1"}},
        HeaderCase{"DefineOutOfRange", {"#define X 99999999999"}, 4,
                   {"CreateEnumSymFile: <3111>#define X 99999999999", "CreateEnumSymFile: <3113>0"}},
        HeaderCase{"MemberAfterTheLast", {"enum E {", "  A", "  B", "};"}, 4, {"CreateEnumSymFile: <3113>2"}},
        HeaderCase{"MemberBeyond32Bits", {"enum E {", "  A = 0x7FFFFFFF,", "  B,", "};"}, 4,
                   {"CreateEnumSymFile: <3113>2"}},
        HeaderCase{"NothingToConvert", {"int x;", "/* enum E { */"}, 0, {QString() + ": <3116>"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SymConvert, AMissingHeaderFails)
{
    EXPECT_EQ(CreateEnumSymFile(dir.file("none.h")), 4);
}

} // namespace
} // namespace kivtest

namespace kivtest {
namespace {

TEST_F(SymConvert, EnumerationEdgesOfTheHeaderReading)
{
    // a one-line enumeration only opens; the lines after it are its members
    const QString h = writeFile("one.h", {"enum E { A, B };", "  C = 7", "};", "typedef enum {", "  X,", "  Y = 3", "} Last;"});
    ASSERT_EQ(CreateEnumSymFile(h), 0);
    EXPECT_EQ(readLines(h + ".sym").mid(6), (QStringList{"enum Enum1(7=\"C\")", "enum Last(0=\"X\", 3=\"Y\")"}));
}

} // namespace
} // namespace kivtest
