// Writing the CAN tables as symbol files: the line forms of both formats, multiplexed
// messages, the 3.1 picture and its refusals, and import-export-import round trips.
#include "graph/editors/sym/sym_export.h"
#include "graph/editors/sym/sym_import.h"
#include "tests/editors/sym_fixture.h"
#include "tests/common/recorders.h"

#include <QFileInfo>

namespace kivtest {
namespace {

CAN_BLOCK_STR blockRow(const QString& name, const QString& id, const QString& send = "1")
{
    CAN_BLOCK_STR b;
    b.name = name;
    b.can_id = id;
    b.can_id_extended = "0";
    b.send = send;
    b.can_bus = "CAN_BUS_0";
    b.data_length = "8";
    b.send_Period_ms_max = "0";
    b.mux_start = b.mux_length = b.mux_val = "0";
    return b;
}

CAN_BLOCK_STR muxRow(const QString& name, const QString& id, const QString& value)
{
    CAN_BLOCK_STR b = blockRow(name, id);
    b.mux_start = "0";
    b.mux_length = "8";
    b.mux_val = value;
    return b;
}

CAN_DP_STR dpRow(const QString& name, const QString& block, int start, int length)
{
    CAN_DP_STR d;
    d.variable_Name = name;
    d.CAN_Block_Name = block;
    d.bit_start = QString::number(start);
    d.bit_length = QString::number(length);
    d.datatype = "UNSIGNED";
    d.output_format = "DEC";
    return d;
}

void setTables(const CanBlockList& blocks, const CanDpList& dps)
{
    gCAN_Block = blocks;
    gCAN_Block_Count = int16_t(blocks.size());
    gCAN_DP = dps;
    gCAN_DP_Count = int16_t(dps.size());
}

// Every column both tables carry, one text per row.
QStringList tableText()
{
    QStringList t;
    for (const auto& b : gCAN_Block)
        t << QStringList{b.name, b.can_bus, b.can_id, QString::number(b.can_id_num), b.can_id_extended,
                         b.send_Period_ms_max, b.send_Period_ms_min, b.data_length, b.send, QString::number(b.send_num),
                         b.can_bus_gw, b.can_id_mask, QString::number(b.hide), b.mux_start, b.mux_length, b.mux_val,
                         QString::number(b.mux_val_num)}
                 .join('|');
    for (const auto& d : gCAN_DP)
        t << QStringList{d.variable_Name, d.CAN_Block_Name, QString::number(d.block_index), d.bit_start, d.bit_length,
                         d.datatype, QString::number(d.is_signed), QString::number(d.dataformat), d.eeprom_init_id,
                         d.unit, QString::number(d.factor, 'g', 17), QString::number(d.offset, 'g', 17),
                         QString::number(d.decimal_point), QString::number(d.default_value, 'g', 17), d.output_format,
                         d.enum_, QString::number(d.hide)}
                 .join('|');
    return t;
}

class SymExport : public SymTest {};

TEST_F(SymExport, AnEmptyTableGivesTheHeaderAndTwoEmptySections)
{
    ASSERT_EQ(ExportSymFile(dir.file("e31.sym"), 0), 0);
    EXPECT_EQ(readText(dir.file("e31.sym")),
              "FormatVersion=3.1 // Do not edit!\r\nMuxChar=*\r\nDecimalSeparator=.\r\nUniqueVariables=True\r\n\r\n"
              "{SEND}\r\n\r\n{RECEIVE}\r\n\r\n");
    ASSERT_EQ(ExportSymFile(dir.file("e50.sym"), 1), 0);
    EXPECT_EQ(readLines(dir.file("e50.sym")), (QStringList{"FormatVersion=5.0 // Do not edit!", "UniqueVariables=True",
                                                           "Title=\"e50\"", "", "{SEND}", "", "{RECEIVE}", ""}));
}

TEST_F(SymExport, Format50LinesFlagsAndOptions)
{
    CAN_BLOCK_STR a = blockRow("Status", "0x1a3");
    a.send_Period_ms_max = "20";
    CAN_BLOCK_STR x = blockRow("Ext", "0x18ff0012", "0");
    x.can_id_extended = "1";
    x.data_length = "4";
    CAN_BLOCK_STR h = blockRow("Hidden", "0x300");
    h.hide = 1;
    CAN_DP_STR s = dpRow("Speed", "Status", 0, 16);
    s.factor = 0.1;
    s.decimal_point = 1;
    s.unit = " km ";
    CAN_DP_STR t = dpRow("Temp", "Status", 16, 8);
    t.is_signed = 1;
    t.output_format = "HEX";
    t.dataformat = 1;
    t.offset = -40;
    t.default_value = 2.5;
    CAN_DP_STR hiddenDp = dpRow("Gone", "Status", 24, 8);
    hiddenDp.hide = 1;
    setTables({a, x, h}, {s, t, hiddenDp, dpRow("E1", "Ext", 0, 8), dpRow("H1", "Hidden", 0, 8)});
    ASSERT_EQ(ExportSymFile(dir.file("f.sym"), 1), 0);
    EXPECT_EQ(readLines(dir.file("f.sym")).mid(4),
              (QStringList{"{SEND}", "", "[Status]", "ID=1A3h", "DLC=8", "CycleTime=20",
                           "Var=Speed unsigned 0,16 /u:km /f:0.1 /p:1",
                           "Var=Temp signed 16,8 -h -m /o:-40 /d:2.5", "", "{RECEIVE}", "", "[Ext]", "ID=18FF0012h",
                           "Type=Extended", "DLC=4", "Var=E1 unsigned 0,8", ""}));
}

TEST_F(SymExport, MultiplexedMessagesShareOneHeaderNameAndOneIdentifierLine)
{
    setTables({muxRow("Gear_P", "0x100", "0x1F"), muxRow("Gear_R", "0x100", "2"), muxRow("Gear_N", "0x100", "3"),
               muxRow("Status_1", "0x200", "1"), muxRow("Status_2", "0x200", "2"), muxRow("S_Mode_1", "0x300", "1"),
               muxRow("S_Mode_2", "0x300", "2"), muxRow("Msg_A", "0x400", "1")},
              {dpRow("g", "Gear_R", 8, 8)});
    ASSERT_EQ(ExportSymFile(dir.file("m.sym"), 1), 0);
    const QStringList l = readLines(dir.file("m.sym"));
    EXPECT_EQ(l.count("[Gear]"), 3);
    EXPECT_EQ(l.count("ID=100h"), 1);
    EXPECT_TRUE(l.contains("Mux=P 0,8 1Fh"));
    EXPECT_TRUE(l.contains("Mux=N 0,8 3"));
    EXPECT_EQ(l.count("[Status]"), 2);
    EXPECT_TRUE(l.contains("Mux=2 0,8 2"));
    EXPECT_EQ(l.count("[S_Mode]"), 2);
    EXPECT_TRUE(l.contains("[Msg]"));
    EXPECT_TRUE(l.contains("Mux=A 0,8 1"));
    const int r = int(l.indexOf("Mux=R 0,8 2"));
    EXPECT_EQ(l[r + 1], "Var=g unsigned 8,8");

    // the same identifier on another bus is another message
    CAN_BLOCK_STR other = muxRow("Gear_X", "0x100", "4");
    other.can_bus = "CAN_BUS_1";
    setTables({muxRow("Gear_P", "0x100", "1"), muxRow("Gear_R", "0x100", "2"), other}, {});
    ASSERT_EQ(ExportSymFile(dir.file("m2.sym"), 1), 0);
    EXPECT_EQ(readLines(dir.file("m2.sym")).count("ID=100h"), 2);
}

TEST_F(SymExport, ThePagesOfAMessageGoOutTogetherWhenABlockStandsBetweenThem)
{
    for (int16_t format : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(format);
        CAN_BLOCK_STR p = muxRow("Gear_P", "0x18ff0012", "1");
        p.can_id_extended = "1";
        p.can_bus = "CAN_BUS_2";
        CAN_BLOCK_STR r = p;
        r.name = "Gear_R";
        r.mux_val = "2";
        setTables({p, blockRow("Other", "0x200"), r},
                  {dpRow("a", "Gear_P", 8, 8), dpRow("o", "Other", 0, 8), dpRow("b", "Gear_R", 16, 8)});
        gMcuFamilyIndex = 4;
        const QString path = dir.file(QStringLiteral("between%1.sym").arg(format));
        ASSERT_EQ(ExportSymFile(path, format), 0);
        const QStringList l = readLines(path);
        EXPECT_EQ(l.count("ID=18FF0012h\t// CAN2"), 1);
        const int first = int(l.indexOf("[Gear]"));
        const int other = int(l.indexOf("[Other]"));
        const int second = int(l.indexOf("[Gear]", first + 1));
        ASSERT_GE(first, 0);
        ASSERT_GT(second, first);
        EXPECT_LT(second, other) << l.join('\n').toStdString();

        ASSERT_EQ(loadSymFile(path), 0);
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        ASSERT_EQ(gCAN_Block_Count, 3);
        for (const auto& b : gCAN_Block) {
            if (b.name == "Other")
                continue;
            SCOPED_TRACE(b.name.toStdString());
            EXPECT_EQ(b.can_id, "0x18FF0012");
            EXPECT_EQ(b.can_id_num, 0x18FF0012);
            EXPECT_EQ(b.can_id_extended, "1");
            EXPECT_EQ(b.can_bus, "CAN_BUS_2");
        }
        QStringList names;
        for (const auto& b : gCAN_Block)
            names << b.name;
        EXPECT_EQ(names, (QStringList{"Gear_P", "Gear_R", "Other"}));
        QStringList dps;
        for (const auto& d : gCAN_DP)
            dps << d.variable_Name + "@" + d.CAN_Block_Name + ":" + d.bit_start;
        EXPECT_EQ(dps, (QStringList{"a@Gear_P:8", "b@Gear_R:16", "o@Other:0"}));
        kivtest::clearPromptHistory();
    }
}

TEST_F(SymExport, AMultiplexedNameWithoutUnderscoreStopsTheExportAndKeepsTheOldFile)
{
    const QString path = writeFile("keep.sym", {"old"});
    setTables({muxRow("MsgA", "0x100", "1")}, {});
    EXPECT_EQ(ExportSymFile(path, 1), 4);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0], "ExportSymFile: " + LNG_Get_Text(3117) + "MsgA" + LNG_Get_Text(3118));
    EXPECT_EQ(readLines(path), QStringList{"old"});
}

TEST_F(SymExport, IdentifierLinesByFamilyAndFormat)
{
    CAN_BLOCK_STR b = blockRow("B", "0x123");
    b.can_bus = "CAN_BUS_2";
    CAN_BLOCK_STR e = blockRow("E", "0x7f");
    e.can_id_extended = "1";
    setTables({b, e}, {});
    gMcuFamilyIndex = 4;
    ASSERT_EQ(ExportSymFile(dir.file("a.sym"), 0), 0);
    EXPECT_TRUE(readLines(dir.file("a.sym")).contains("ID=123h\t// CAN2"));
    EXPECT_TRUE(readLines(dir.file("a.sym")).contains("ID=0000007Fh\t// CAN0"));
    gMcuFamilyIndex = 2;
    ASSERT_EQ(ExportSymFile(dir.file("b.sym"), 1), 0);
    EXPECT_TRUE(readLines(dir.file("b.sym")).contains("ID=123h"));
    EXPECT_TRUE(readLines(dir.file("b.sym")).contains("ID=7Fh"));
    // read back: the padded 3.1 identifier stays extended
    ASSERT_EQ(loadSymFile(dir.file("a.sym")), 0);
    EXPECT_EQ(gCAN_Block[1].can_id_extended, "1");
    EXPECT_EQ(gCAN_Block[1].can_id_num, 0x7F);
    EXPECT_EQ(gCAN_Block[0].can_bus, "CAN_BUS_2");
}

TEST_F(SymExport, Format31PictureAndLetters)
{
    CAN_BLOCK_STR p = blockRow("P", "0x100");
    p.send_Period_ms_max = "100";
    CAN_BLOCK_STR m = muxRow("M_One", "0x200", "0x0a");
    m.data_length = "2";
    setTables({p, m}, {dpRow("Alpha", "P", 8, 8), dpRow("Beta", "M_One", 8, 8)});
    ASSERT_EQ(ExportSymFile(dir.file("p.sym"), 0), 0);
    EXPECT_EQ(readLines(dir.file("p.sym")).mid(5),
              (QStringList{"{SEND}", "", "[P]", "ID=100h", "Period=100",
                           "Picture=-------- aaaaaaaa -------- -------- -------- -------- -------- -------- ",
                           "a=Alpha\tunsigned ", "", "[M]", "ID=200h", "Picture=******** aaaaaaaa ", "*=One\t0ah ",
                           "a=Beta\tunsigned ", "", "{RECEIVE}", ""}));
}

TEST_F(SymExport, LetterSequenceAndTheLimitsOfFormat31)
{
    auto many = [](const QString& block, int n) {
        CanDpList d;
        for (int i = 0; i < n; ++i)
            d.push_back(dpRow("d" + QString::number(i), block, i, 1));
        return d;
    };
    setTables({blockRow("P", "0x100")}, many("P", 52));
    ASSERT_EQ(ExportSymFile(dir.file("52.sym"), 0), 0);
    QStringList l = readLines(dir.file("52.sym"));
    EXPECT_TRUE(l.contains("z=d25\tunsigned "));
    EXPECT_TRUE(l.contains("A=d26\tunsigned "));
    EXPECT_TRUE(l.contains("Z=d51\tunsigned "));
    ASSERT_EQ(loadSymFile(dir.file("52.sym")), 0);
    EXPECT_EQ(gCAN_DP_Count, 52);

    CAN_BLOCK_STR m = muxRow("M_X", "0x200", "1");
    m.mux_start = "56";
    setTables({m}, many("M_X", 51));
    ASSERT_EQ(ExportSymFile(dir.file("51.sym"), 0), 0);
    l = readLines(dir.file("51.sym"));
    EXPECT_TRUE(l.contains("a=d0\tunsigned "));
    EXPECT_TRUE(l.contains("y=d24\tunsigned "));
    EXPECT_TRUE(l.contains("A=d25\tunsigned "));
    ASSERT_EQ(loadSymFile(dir.file("51.sym")), 0);
    EXPECT_EQ(gCAN_DP_Count, 51);

    struct Refusal {
        const char* what;
        CanBlockList blocks;
        CanDpList dps;
    };
    const std::vector<Refusal> refusals = {
        {"53 data points", {blockRow("P", "0x100")}, many("P", 53)},
        {"52 multiplexed", {m}, many("M_X", 52)},
        {"overlap", {blockRow("P", "0x100")}, {dpRow("a", "P", 0, 8), dpRow("b", "P", 7, 2)}},
        {"beyond the length", {blockRow("P", "0x100")}, {dpRow("a", "P", 60, 8)}},
        {"over the multiplexer", {muxRow("M_X", "0x200", "1")}, {dpRow("a", "M_X", 4, 8)}},
        {"no length", {blockRow("P", "0x100")}, {dpRow("a", "P", 0, 0)}},
    };
    for (const Refusal& r : refusals) {
        kivtest::clearPromptHistory();
        setTables(r.blocks, r.dps);
        EXPECT_EQ(ExportSymFile(dir.file("r.sym"), 0), 4) << r.what;
        ASSERT_EQ(boxes().size(), 1) << r.what;
        EXPECT_EQ(boxes()[0], "ExportSymFile: " + LNG_Get_Text(3127) + r.blocks[0].name + LNG_Get_Text(3128)) << r.what;
        EXPECT_FALSE(QFileInfo::exists(dir.file("r.sym"))) << r.what;
        // format 5.0 has no picture: the same tables are written
        EXPECT_EQ(ExportSymFile(dir.file("r50.sym"), 1), 0) << r.what;
    }
}

TEST_F(SymExport, AFolderThatDoesNotExistIsReported)
{
    EXPECT_EQ(ExportSymFile(dir.file("no/such/x.sym"), 1), 4);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith("ExportSymFile: ERROR: \""));
}

struct RoundTrip {
    const char* name;
    int16_t format;
    QStringList lines;
};
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }
class SymRoundTrip : public SymExport, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SymRoundTrip, ImportExportImportGivesEqualTables)
{
    gMcuFamilyIndex = 5;
    ASSERT_EQ(loadSymFile(writeFile("in.sym", GetParam().lines)), 0);
    const QStringList first = tableText();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(ExportSymFile(dir.file("out.sym"), GetParam().format), 0);
    ASSERT_EQ(loadSymFile(dir.file("out.sym")), 0);
    EXPECT_EQ(tableText(), first) << readText(dir.file("out.sym")).toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}
INSTANTIATE_TEST_SUITE_P(
    Files, SymRoundTrip,
    ::testing::Values(
        RoundTrip{"Format31",
                  0,
                  {"FormatVersion=3.1 // Do not edit!", "{SEND}", "[Pic]", "ID=100h\t// CAN1", "Period=20",
                   "Picture=aaaaaaaa --bb--bb ----cccc cccccccc ", "a=Alpha\tunsigned /f:0.5 /p:0",
                   "b=Beta\tsigned -h /u:V /o:-3.25 /d:7", "c=Moto\tunsigned -m /f:0.1", "{RECEIVE}", "[Mx]",
                   "ID=0ABCDh\t// CAN3", "Picture=dddd**** ---ddddd ", "*=One\t1 ", "d=Gamma\tunsigned ", "[Mx]",
                   "Picture=eeee**** -------- ", "*=Two\t0Ah ", "e=Delta\tunsigned -m ", "[Mx2]", "ID=0ABCEh",
                   "Period=200", "Picture=******** ", "*=A\t7 "}},
        RoundTrip{"Format50",
                  1,
                  {"FormatVersion=5.0 // Do not edit!", "{SEND}", "[Status]", "ID=123h\t// CAN2", "DLC=8",
                   "CycleTime=20", "Var=Speed unsigned 0,16 /u:km/h /f:0.1 /p:0",
                   "Var=Temp signed 16,8 -m -h /o:-40 /d:5", "Var=Moto unsigned 4,12 -m", "[Gear]",
                   "ID=18FF0012h", "Type=Extended", "DLC=8", "Mux=P 0,8 1Fh", "Var=A unsigned 8,8", "[Gear]", "DLC=8",
                   "Mux=R 0,8 2", "Var=B unsigned 8,8", "{RECEIVE}", "[Cmd]", "ID=7FFh", "DLC=2", "CycleTime=30",
                   "Var=X unsigned 0,12 /f:1e-07"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kivtest
