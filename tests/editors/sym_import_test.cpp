// Reading symbol files of both formats into the shared CAN tables: fields, the project
// filter, enumerations, and the faults that stop a reading and keep the tables.
#include "graph/editors/sym/sym_import.h"
#include "tests/editors/sym_fixture.h"

#include <QRegularExpression>

#include <random>

namespace kivtest {
namespace {

const QStringList kHeader50 = {"FormatVersion=5.0 // Do not edit!", "UniqueVariables=True", "Title=\"demo\"", ""};
const QStringList kHeader31 = {"FormatVersion=3.1 // Do not edit!", "MuxChar=*", "DecimalSeparator=.",
                               "UniqueVariables=True", ""};

class SymImport : public SymTest {
protected:
    int16_t load(const QStringList& lines, const QString& name = "t.sym")
    {
        return loadSymFile(writeFile(name, lines));
    }
    static const CAN_BLOCK_STR& blockNamed(const QString& name)
    {
        for (const auto& b : gCAN_Block)
            if (b.name == name)
                return b;
        static CAN_BLOCK_STR none;
        ADD_FAILURE() << "no block " << name.toStdString();
        return none;
    }
    static QStringList dpNames()
    {
        QStringList n;
        for (const auto& d : gCAN_DP)
            n << d.variable_Name;
        return n;
    }
    static QStringList blockNames()
    {
        QStringList n;
        for (const auto& b : gCAN_Block)
            n << b.name;
        return n;
    }
};

TEST_F(SymImport, Format50BlocksDataPointsMultiplexersAndEnumerations)
{
    gCANDP_Enum_Read_Active = 1;
    ASSERT_EQ(load(kHeader50 + QStringList{
                                   "{ENUMS}", "enum Gear(0=\"P\", 1=\"R\",", "  2=\"N\")", "", "{SEND}", "",
                                   "[Status]", "ID=123h\t// CAN2", "DLC=8", "CycleTime=20",
                                   "Var=Speed unsigned 0,16 /u:km/h /f:0.1",
                                   "Var=Temp signed 16,8 -m -h /o:-40 /d:5", "",
                                   "[Gear]", "ID=18FF0012h", "Type=Extended", "DLC=8", "Mux=P 0,8 1Fh",
                                   "Var=A unsigned 8,8", "",
                                   "[Gear]", "DLC=8", "Mux=R 0,8 2", "Var=B unsigned 8,8", "",
                                   "{RECEIVE}", "",
                                   "[Cmd]", "ID=200h-207h\t// CAN1;MASK:0x3h", "DLC= 2 ", "Period=100",
                                   "Var=\"Set point\" unsigned 0,12"}),
              0);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(gSymFormat50, 1);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(gCANDP_Sym_ChangeDate).hasMatch())
        << gCANDP_Sym_ChangeDate.toStdString();
    ASSERT_EQ(gCAN_Block_Count, 4);
    EXPECT_EQ(blockNames(), (QStringList{"Status", "Gear_P", "Gear_R", "Cmd"}));

    const CAN_BLOCK_STR& s = gCAN_Block[0];
    EXPECT_EQ(s.send, "1");
    EXPECT_EQ(s.send_num, 1);
    EXPECT_EQ(s.can_id, "0x123");
    EXPECT_EQ(s.can_id_num, 0x123);
    EXPECT_EQ(s.can_id_extended, "0");
    EXPECT_EQ(s.can_id_mask, "0");
    EXPECT_EQ(s.can_bus, "CAN_BUS_2");
    EXPECT_EQ(s.can_bus_gw, "NONE");
    EXPECT_EQ(s.data_length, "8");
    EXPECT_EQ(s.send_Period_ms_max, "20");
    EXPECT_EQ(s.send_Period_ms_min, "50");
    EXPECT_EQ(s.mux_length, "0");
    EXPECT_EQ(s.hide, 0);

    const CAN_BLOCK_STR& p = gCAN_Block[1];
    EXPECT_EQ(p.can_id, "0x18FF0012");
    EXPECT_EQ(p.can_id_extended, "1");
    EXPECT_EQ(p.mux_start, "0");
    EXPECT_EQ(p.mux_length, "8");
    EXPECT_EQ(p.mux_val, "0x1F");
    EXPECT_EQ(p.mux_val_num, 31);
    const CAN_BLOCK_STR& r = gCAN_Block[2];
    EXPECT_EQ(r.can_id, "0x18FF0012");
    EXPECT_EQ(r.can_id_num, 0x18FF0012);
    EXPECT_EQ(r.can_id_extended, "1");
    EXPECT_EQ(r.can_bus, "CAN_BUS_0");
    EXPECT_EQ(r.mux_val, "2");
    EXPECT_EQ(r.mux_val_num, 2);
    EXPECT_EQ(r.send_Period_ms_max, "0");

    const CAN_BLOCK_STR& c = gCAN_Block[3];
    EXPECT_EQ(c.send, "0");
    EXPECT_EQ(c.can_id, "0x200");
    EXPECT_EQ(c.can_id_mask, "0x3");
    EXPECT_EQ(c.can_bus, "CAN_BUS_1");
    EXPECT_EQ(c.data_length, "2");
    EXPECT_EQ(c.send_Period_ms_max, "100");
    EXPECT_EQ(c.send_Period_ms_min, "50");

    ASSERT_EQ(gCAN_DP_Count, 5);
    EXPECT_EQ(dpNames(), (QStringList{"Speed", "Temp", "A", "B", "Set_point"}));
    const CAN_DP_STR& speed = gCAN_DP[0];
    EXPECT_EQ(speed.CAN_Block_Name, "Status");
    EXPECT_EQ(speed.block_index, 0);
    EXPECT_EQ(speed.bit_start, "0");
    EXPECT_EQ(speed.bit_length, "16");
    EXPECT_EQ(speed.datatype, "UNSIGNED");
    EXPECT_EQ(speed.unit, "km");
    EXPECT_DOUBLE_EQ(speed.factor, 0.1);
    EXPECT_EQ(speed.decimal_point, 1);
    EXPECT_EQ(speed.output_format, "DEC");
    EXPECT_EQ(speed.eeprom_init_id, "CAN_NO_EEPROM_INIT");
    EXPECT_EQ(speed.dataformat, 0);
    const CAN_DP_STR& temp = gCAN_DP[1];
    EXPECT_EQ(temp.datatype, "SIGNED");
    EXPECT_EQ(temp.is_signed, 1);
    EXPECT_EQ(temp.dataformat, 1);
    EXPECT_EQ(temp.output_format, "HEX");
    EXPECT_DOUBLE_EQ(temp.offset, -40);
    EXPECT_DOUBLE_EQ(temp.factor, 1);
    EXPECT_DOUBLE_EQ(temp.default_value, 5);
    EXPECT_EQ(temp.default_num, 5);
    EXPECT_EQ(gCAN_DP[2].CAN_Block_Name, "Gear_P");
    EXPECT_EQ(gCAN_DP[3].CAN_Block_Name, "Gear_R");
    EXPECT_EQ(gCAN_DP[3].block_index, 2);
    EXPECT_EQ(gCAN_DP[4].bit_length, "12");

    ASSERT_EQ(gEnum_List_Count, 1);
    EXPECT_EQ(gEnum_List[0].enum_name, "Gear");
    EXPECT_EQ(gEnum_List[0].member_names, (std::vector<QString>{"P", "R", "N"}));
    EXPECT_EQ(gEnum_List[0].member_values, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(SymImport, Format31PicturesLettersAndMultiplexers)
{
    ASSERT_EQ(load(kHeader31 + QStringList{
                                   "{SEND}", "", "[Pic]", "ID=100h", "Period=20", "Picture=aaaaaaaa --bb--bb ",
                                   "a=Alpha\tunsigned /f:0.5", "b=\"Beta x\"\tsigned -h", "",
                                   "[Mx]", "ID=0ABCDh", "Picture=******** cccccccc ", "*=One\t1 ",
                                   "c=Gamma\tunsigned ", "",
                                   "[Mx]", "Picture=******** dddddddd ", "*=Two\t0Ah ", "d=Delta\tunsigned ", "",
                                   "[Bare]", "ID=7FFh", "Picture=-------- eeee---- "}),
              0);
    EXPECT_EQ(gSymFormat50, 0);
    EXPECT_EQ(blockNames(), (QStringList{"Pic", "Mx_One", "Mx_Two", "Bare"}));
    EXPECT_EQ(gCAN_Block[0].data_length, "2");
    EXPECT_EQ(gCAN_Block[0].send_Period_ms_max, "20");
    EXPECT_EQ(gCAN_Block[0].send_Period_ms_min, "20");
    EXPECT_EQ(gCAN_Block[1].can_id_extended, "1");
    EXPECT_EQ(gCAN_Block[1].mux_start, "0");
    EXPECT_EQ(gCAN_Block[1].mux_length, "8");
    EXPECT_EQ(gCAN_Block[1].mux_val, "1");
    EXPECT_EQ(gCAN_Block[2].can_id, "0x0ABCD");
    EXPECT_EQ(gCAN_Block[2].can_id_extended, "1");
    EXPECT_EQ(gCAN_Block[2].mux_val, "0x0A");
    EXPECT_EQ(gCAN_Block[2].mux_val_num, 10);

    EXPECT_EQ(dpNames(), (QStringList{"Alpha", "Beta_x", "Beta_x", "Gamma", "Delta", "e"}));
    EXPECT_EQ(gCAN_DP[0].bit_length, "8");
    EXPECT_EQ(gCAN_DP[0].decimal_point, 1);
    EXPECT_EQ(gCAN_DP[1].bit_start, "8");
    EXPECT_EQ(gCAN_DP[1].bit_length, "2");
    EXPECT_EQ(gCAN_DP[1].datatype, "SIGNED");
    EXPECT_EQ(gCAN_DP[1].output_format, "HEX");
    EXPECT_EQ(gCAN_DP[2].bit_start, "12");
    EXPECT_EQ(gCAN_DP[3].CAN_Block_Name, "Mx_One");
    EXPECT_EQ(gCAN_DP[3].bit_start, "8");
    EXPECT_EQ(gCAN_DP[4].CAN_Block_Name, "Mx_Two");
    // a field without a letter line: its letter, start and length only
    EXPECT_EQ(gCAN_DP[5].bit_start, "12");
    EXPECT_EQ(gCAN_DP[5].bit_length, "4");
    EXPECT_EQ(gCAN_DP[5].CAN_Block_Name, "");
}

TEST_F(SymImport, MotorolaFieldsOfAPictureAreTheirLeftToRightRun)
{
    ASSERT_EQ(load(kHeader31 + QStringList{"{SEND}", "[M]", "ID=100h", "Picture=----cccc cccccccc dddd---- ",
                                           "c=Moto\tunsigned -m", "d=Intel\tunsigned "}),
              0);
    ASSERT_EQ(dpNames(), (QStringList{"Moto", "Intel"}));
    EXPECT_EQ(gCAN_DP[0].bit_start, "4");
    EXPECT_EQ(gCAN_DP[0].bit_length, "12");
    EXPECT_EQ(gCAN_DP[0].dataformat, 1);
    EXPECT_EQ(gCAN_DP[1].bit_start, "20");
    EXPECT_EQ(gCAN_DP[1].bit_length, "4");
}

TEST_F(SymImport, RangesAndMasks)
{
    ASSERT_EQ(load({"{RECEIVE}", "[A]", "ID=100h-107h", "[B]", "ID=0FFh-100h", "[C]", "ID=107h-100h", "[D]",
                    "ID=18FF0000h-18FF00FFh", "[E]", "ID=100h-107h\t// MASK:7FFh", "[F]", "ID=12345h 20 // x"}),
              0);
    EXPECT_EQ(blockNamed("A").can_id_mask, "0x7");
    EXPECT_EQ(blockNamed("A").can_id, "0x100");
    EXPECT_EQ(blockNamed("B").can_id_mask, "0x1FF");
    EXPECT_EQ(blockNamed("B").can_id_extended, "0");
    EXPECT_EQ(blockNamed("C").can_id_mask, "0x0");
    EXPECT_EQ(blockNamed("D").can_id_mask, "0xFF");
    EXPECT_EQ(blockNamed("D").can_id, "0x18FF0000");
    EXPECT_EQ(blockNamed("D").can_id_extended, "1");
    EXPECT_EQ(blockNamed("E").can_id_mask, "0x7FF");
    EXPECT_EQ(blockNamed("E").can_id, "0x100");
    // a comment after blanks instead of a TAB belongs to the identifier text
    EXPECT_EQ(blockNamed("F").can_id_extended, "1");
}

TEST_F(SymImport, EveryBlockForOtherProjectsIsReadAgainWithoutTheFilter)
{
    gProjectName = "Mine";
    ASSERT_EQ(load({"{SEND}", "[A]", "ID=100h\t// P:Other", "Var=a unsigned 0,8", "[B]",
                    "ID=101h\t// PI:Other2;CAN2", "Var=b unsigned 0,8"}),
              0);
    EXPECT_EQ(blockNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(dpNames(), (QStringList{"a", "b"}));
    EXPECT_EQ(blockNamed("B").send, "1");
    EXPECT_EQ(blockNamed("B").can_bus, "CAN_BUS_2");
    int32_t skipped = -1;
    EXPECT_EQ(readSymFileProc(dir.file("t.sym"), false, skipped), 0);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(gCAN_Block_Count, 0);
}

TEST_F(SymImport, TheFilterKeepsOwnAndUnmarkedBlocksAndReversesPI)
{
    gProjectName = "Mine";
    ASSERT_EQ(load({"{SEND}", "[Keep]", "ID=100h\t// P:Other;P:Mine", "[Plain]", "ID=101h", "[Rev]",
                    "ID=102h\t// PI:Mine", "Var=r unsigned 0,8", "[Drop]", "ID=103h\t// P:Other",
                    "Var=x unsigned 0,8"}),
              0);
    EXPECT_EQ(blockNames(), (QStringList{"Keep", "Plain", "Rev"}));
    EXPECT_EQ(gCAN_Block_Count, 3);
    EXPECT_EQ(blockNamed("Keep").send, "1");
    EXPECT_EQ(blockNamed("Rev").send, "0");
    EXPECT_EQ(blockNamed("Rev").send_num, 0);
    EXPECT_EQ(dpNames(), QStringList{"r"});
}

TEST_F(SymImport, ContinuationBlocksFollowTheirFirstBlock)
{
    gProjectName = "Mine";
    ASSERT_EQ(load({"{SEND}", "[M]", "ID=100h\t// P:Other", "Mux=A 0,8 1", "Var=a unsigned 8,8", "[M]", "Mux=B 0,8 2",
                    "Var=b unsigned 8,8", "[N]", "ID=200h\t// PI:Mine;CAN3", "Mux=A 0,8 1", "Var=na unsigned 8,8",
                    "[N]", "Mux=B 0,8 2", "Var=nb unsigned 8,8", "[Q]", "ID=300h\t// P:Other",
                    "Picture=******** qqqqqqqq ", "*=A\t1 ", "q=qa\tunsigned ", "[Q]", "Picture=******** rrrrrrrr ",
                    "*=B\t2 ", "r=qb\tunsigned ", "[K]", "ID=400h"}),
              0);
    EXPECT_EQ(blockNames(), (QStringList{"N_A", "N_B", "K"}));
    EXPECT_EQ(dpNames(), (QStringList{"na", "nb"}));
    EXPECT_EQ(blockNamed("N_B").send, "0");
    EXPECT_EQ(blockNamed("N_B").can_id, "0x200");
    EXPECT_EQ(blockNamed("N_B").can_bus, "CAN_BUS_3");
    EXPECT_EQ(gCAN_DP[1].CAN_Block_Name, "N_B");
}

TEST_F(SymImport, EnumerationSwitchesJoiningAndTheEndOfTheFile)
{
    const QStringList file = {"{ENUMS}", "enum A(0=\"Off\", 1=\"On\") ", "enum B(0=\"Off\")", "enum C(0=\"x\", -1=\"y\",",
                              "  2=\"Off\""};
    ASSERT_EQ(load(file), 0);
    EXPECT_EQ(gEnum_List_Count, 0); // reading switched off
    gCANDP_Enum_Read_Active = 1;
    gCANDP_Enum_Prefix = 0;
    ASSERT_EQ(load(file), 0);
    ASSERT_EQ(gEnum_List_Count, 2);
    EXPECT_EQ(gEnum_List[0].enum_name, "A"); // joined with the next line: blanks after ")"
    EXPECT_EQ(gEnum_List[1].enum_name, "C");
    EXPECT_EQ(gEnum_List[1].member_names, (std::vector<QString>{"x", "y", "Off_2"}));
    EXPECT_EQ(gEnum_List[1].member_values, (std::vector<int32_t>{0, -1, 2}));
    EXPECT_EQ(gSymEnumNames.size(), gSymEnumNameCount);
    gCANDP_Enum_Prefix = 1;
    ASSERT_EQ(load({"{SEND}", "enum Gear_State(0=\"Park\")"}), 0);
    EXPECT_EQ(gEnum_List[0].member_names, (std::vector<QString>{"State_Park"}));
}

TEST_F(SymImport, BlockLinesBeforeTheFirstBlockAreSkippedWithOneWarning)
{
    ASSERT_EQ(load({"{SEND}", "ID=100h", "Var=x unsigned 0,8", "[A]", "ID=101h", "{OTHER}", "[B]", "ID=102h"}), 0);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0], "readSymFileProc: " + LNG_Get_Text(3126) + "ID=100h");
    EXPECT_EQ(blockNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(gCAN_DP_Count, 0);
    // a block in a section of no meaning: name, direction 0, periods and gateway only
    EXPECT_EQ(blockNamed("B").send, "0");
    EXPECT_EQ(blockNamed("B").can_id, "");
    EXPECT_EQ(blockNamed("B").send_Period_ms_max, "0");
    EXPECT_EQ(blockNamed("B").can_bus_gw, "NONE");
}

// A 5.0 file of one block holding n data points.
QStringList manyDataPoints(int n)
{
    QStringList l = {"FormatVersion=5.0 // Do not edit!", "{SEND}", "[A]", "ID=100h", "DLC=8"};
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("Var=v%1 unsigned 0,8").arg(i);
    return l;
}
// A 5.0 file of n blocks without data points.
QStringList manyBlocks(int n)
{
    QStringList l = {"FormatVersion=5.0 // Do not edit!", "{SEND}"};
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("[B%1]").arg(i) << "ID=100h";
    return l;
}

struct BadFile {
    const char* name;
    QStringList lines;
    int16_t textId; // 0: no box
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }
class SymImportRefusals : public SymImport, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SymImportRefusals, StopTheReadingAndKeepEveryTable)
{
    gCAN_Block.assign(1, CAN_BLOCK_STR());
    gCAN_Block[0].name = "Old";
    gCAN_Block_Count = 1;
    gCAN_DP.assign(1, CAN_DP_STR());
    gCAN_DP[0].variable_Name = "old";
    gCAN_DP_Count = 1;
    gEnum_List.assign(1, ENUM_STR());
    gEnum_List[0].enum_name = "E";
    gEnum_List_Count = 1;
    gCANDP_Sym_ChangeDate = "before";
    gSymFormat50 = 1;
    gCANDP_Enum_Read_Active = 1;
    const QString path = GetParam().lines.isEmpty() ? dir.file("missing.sym") : writeFile("bad.sym", GetParam().lines);
    EXPECT_EQ(loadSymFile(path), 4);
    EXPECT_EQ(gCAN_Block_Count, 1);
    EXPECT_EQ(gCAN_Block[0].name, "Old");
    EXPECT_EQ(gCAN_DP[0].variable_Name, "old");
    EXPECT_EQ(gEnum_List_Count, 1);
    EXPECT_EQ(gCANDP_Sym_ChangeDate, "before");
    EXPECT_EQ(gSymFormat50, 1);
    if (GetParam().textId == 0) {
        EXPECT_TRUE(boxes().isEmpty());
    } else {
        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_TRUE(boxes().last().startsWith("readSymFileProc: " + LNG_Get_Text(GetParam().textId)))
            << boxes().last().toStdString();
    }
}
INSTANTIATE_TEST_SUITE_P(
    Files, SymImportRefusals,
    ::testing::Values(
        BadFile{"Missing", {}, 0},
        BadFile{"MaskNotHex", {"{SEND}", "[A]", "ID=100h\t// MASK:zz", "enum E(0=\"a\")"}, 3122},
        BadFile{"MaskUpperX", {"{SEND}", "[A]", "ID=100h\t// MASK:0X7"}, 3122},
        BadFile{"LetterName33",
                {"{SEND}", "[A]", "ID=100h", "Picture=aaaaaaaa ", "a=" + QString(33, u'N') + "\tunsigned "},
                3109},
        BadFile{"Format60", {"FormatVersion=6.0 // Do not edit!", "{SEND}", "[A]", "ID=100h"}, 3124},
        BadFile{"DataPoints33600", manyDataPoints(33600), 3720},
        BadFile{"DataPoints32768", manyDataPoints(32768), 3720},
        BadFile{"Blocks32768", manyBlocks(32768), 3720}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of another kind, or empty, hold no message (nor enumeration): the import refuses
// them, saying so, instead of answering success with empty tables.
TEST_F(SymImport, AFileWithoutAMessageIsRefusedAndKeepsEveryTable)
{
    QByteArray random(4096, Qt::Uninitialized);
    std::mt19937 gen(93);
    for (char& c : random)
        c = char(gen() & 0xFF);
    const QString sym = "FormatVersion=5.0 // Do not edit!\r\n{SEND}\r\n[Status]\r\nID=123h\r\nVar=Speed unsigned 0,16\r\n";
    QByteArray utf16("\xFF\xFE");
    for (QChar c : sym)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"empty", {}},
        {"random", random},
        {"utf16", utf16},
        {"s19", "S00600004844521B\r\nS1131900000102030405060708090A0B0C0D0E0F5C\r\nS9030000FC\r\n"},
        {"header only", "FormatVersion=5.0 // Do not edit!\r\nTitle=\"x\"\r\n{SEND}\r\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(load(kHeader50 + QStringList{"{SEND}", "[Old]", "ID=100h", "Var=old unsigned 0,8"}), 0);
        const QString path = dir.file(QString("no_message_%1.sym").arg(f.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        out.close();
        kivtest::clearPromptHistory();
        EXPECT_EQ(loadSymFile(path), 4);
        EXPECT_EQ(boxes(), QStringList{"readSymFileProc: " + LNG_Get_Text(4244).arg(path)});
        EXPECT_EQ(blockNames(), QStringList{"Old"});
        EXPECT_EQ(dpNames(), QStringList{"old"});
    }
}

// A name with a control character (a NUL byte, ...) stops the reading, naming the line.
TEST_F(SymImport, ANameWithAControlCharacterIsRefusedNamingTheLine)
{
    const QChar nul(0);
    const struct {
        const char* name;
        QStringList lines;
        const char* box;
    } files[] = {
        {"signal", {"{SEND}", "[A]", "ID=100h", QString("Var=Sp") + nul + "eed unsigned 0,8"},
         "Line 4: the name 'Sp?eed' holds a control character (0x00)."},
        {"block", {"{SEND}", QString("[A") + QChar(1) + "B]", "ID=100h", "Var=x unsigned 0,8"},
         "Line 2: the name 'A?B' holds a control character (0x01)."},
        {"multiplexer", {"{SEND}", "[M]", "ID=100h", QString("Mux=S") + nul + " 0,4 1", "Var=x unsigned 8,8"},
         "Line 4: the name 'S?' holds a control character (0x00)."},
        {"letter", {"{SEND}", "[A]", "ID=100h", "Picture=aaaaaaaa ", QString("a=N") + QChar(0x1B) + "\tunsigned "},
         "Line 5: the name 'N?' holds a control character (0x1B)."},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(load(kHeader50 + QStringList{"{SEND}", "[Old]", "ID=100h", "Var=old unsigned 0,8"}), 0);
        kivtest::clearPromptHistory();
        EXPECT_EQ(load(f.lines, "control.sym"), 4);
        EXPECT_EQ(boxes(), QStringList{QString("readSymFileProc: ") + f.box});
        EXPECT_EQ(blockNames(), QStringList{"Old"});
        EXPECT_EQ(dpNames(), QStringList{"old"});
    }
}

TEST_F(SymImport, TablesUpToTheCountTypesLimitAreRead)
{
    ASSERT_EQ(load(manyDataPoints(32767)), 0);
    EXPECT_EQ(gCAN_DP_Count, 32767);
    EXPECT_EQ(gCAN_DP.back().variable_Name, "v32766");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SymImport, TheRefusalOfATooLargeFileNamesItsCounts)
{
    EXPECT_EQ(load(manyDataPoints(33600)), 4);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0], "readSymFileProc: " + LNG_Get_Text(3720) + "1" + LNG_Get_Text(3721) + "33600" +
                              LNG_Get_Text(3722) + "0" + LNG_Get_Text(3723));
}

TEST_F(SymImport, ALetterNameOf32CharactersIsRead)
{
    ASSERT_EQ(load({"{SEND}", "[A]", "ID=100h", "Picture=aaaaaaaa ", "a=" + QString(32, u'N') + "\tunsigned "}), 0);
    EXPECT_EQ(dpNames(), QStringList{QString(32, u'N')});
}

} // namespace
} // namespace kivtest

namespace kivtest {
namespace {

TEST_F(SymImport, TablesOfTheCallersOwnLeaveTheSharedOnesAlone)
{
    gProjectName = "Mine";
    gCAN_Block_Count = 0;
    const QString path = writeFile("own.sym", {"{SEND}", "[A]", "ID=100h\t// P:Other", "Var=a unsigned 0,8 /u:°C"});
    kiv::sym::SymTables t;
    ASSERT_EQ(kiv::sym::loadSymTables(path, t), 0);
    EXPECT_EQ(gCAN_Block_Count, 0);
    EXPECT_TRUE(gCAN_Block.empty());
    ASSERT_EQ(t.blocks.size(), 1u); // read again without the filter
    ASSERT_EQ(t.dps.size(), 1u);
    EXPECT_EQ(t.dps[0].unit, "°C"); // Windows-1252 text
    EXPECT_FALSE(t.changeDate.isEmpty());
    kiv::sym::takeSymTables(std::move(t));
    EXPECT_EQ(gCAN_Block_Count, 1);
    EXPECT_EQ(gCAN_DP[0].block_index, 0);
    EXPECT_EQ(kiv::sym::loadSymTables(dir.file("none.sym"), t), 4);
}

} // namespace
} // namespace kivtest
