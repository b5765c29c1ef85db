// A multiplexer written in Motorola byte order ("-m"): within one byte it reads the same bits
// as the Intel field the import makes of it, so the monitor's decoding, its send frames and
// the export all use the page value's own bits; across a byte boundary it is refused.
#include "graph/editors/sym/sym_export.h"
#include "graph/editors/sym/sym_import.h"
#include "moduletest/modtest_receiver.h"
#include "records/service_window_flags.h"
#include "tests/editors/sym_fixture.h"
#include "windows/service/monitor/monitor_tables.h"

#include <map>

namespace kivtest {
namespace {

const QStringList kHeader50 = {"FormatVersion=5.0 // Do not edit!", "Title=\"mux\"", ""};

// Pages 3 and 0 of one message, the page in the upper four bits of byte 0.
const QStringList kMotorolaPages = kHeader50 + QStringList{
    "{SEND}", "", "[Msg]", "ID=123h", "DLC=2", "Mux=Sel 0,4 3 -m", "Var=Three unsigned 8,8 /d:170", "",
    "[Msg]", "DLC=2", "Mux=Zero 0,4 0 -m", "Var=Nought unsigned 8,8", ""};

class SymMux : public SymTest {
protected:
    // The monitor's receiver on the shared tables; the cell texts by data point name.
    std::map<QString, QString> decode(std::initializer_list<int> bytes)
    {
        std::map<int, QString> cells;
        kiv::moduletest::ModuleTestView v;
        v.setCell = [&cells](int row, const QString& text) { cells[row] = text; };
        v.refreshSpeed = [] { return 100; };
        kiv::moduletest::setModuleTestView(v);
        kiv::moduletest::ModuleTestClock c;
        c.tick = [this] { return ++tick; };
        c.now = [] { return QDateTime(QDate(2027, 2, 3), QTime(9, 5, 7)); };
        kiv::moduletest::setModuleTestClock(c);
        Modultest_Set_Tables(kiv::monitor::receiverTables(gCAN_Block, gCAN_DP));
        gModtestActive = 1;
        CAN_Message m;
        m.ID = 0x123;
        m.MSGTYPE = MSGTYPE_STANDARD;
        m.LEN = uint8_t(bytes.size());
        int k = 0;
        for (int b : bytes)
            m.DATA[k++] = uint8_t(b);
        Modultest_Forward_Msg(m);
        std::map<QString, QString> byName;
        for (size_t j = 0; j < gCAN_DP.size(); ++j)
            if (cells.count(gModtestDpRow[j]))
                byName[gCAN_DP[j].variable_Name] = cells[gModtestDpRow[j]];
        return byName;
    }
    int dpIndex(const QString& name) const
    {
        for (size_t j = 0; j < gCAN_DP.size(); ++j)
            if (gCAN_DP[j].variable_Name == name)
                return int(j);
        return -1;
    }
    int32_t tick = 1000;
};

} // namespace

TEST_F(SymMux, AMotorolaMultiplexerInOneByteIsReadSentAndExportedByItsOwnBits)
{
    ASSERT_EQ(loadSymFile(writeFile("m.sym", kMotorolaPages)), 0) << boxes().join('\n').toStdString();
    ASSERT_EQ(gCAN_Block_Count, 2);
    EXPECT_EQ(gCAN_Block[0].mux_start, "4");
    EXPECT_EQ(gCAN_Block[0].mux_length, "4");
    EXPECT_EQ(gCAN_Block[0].mux_val_num, 3);
    EXPECT_EQ(gCAN_Block[1].mux_start, "4");

    // 30 AA: page 3 (the upper nibble), not page 0 (the lower)
    const auto shown = decode({0x30, 0xAA});
    EXPECT_EQ(shown.count("Three") ? shown.at("Three") : QString("<none>"), "170");
    EXPECT_EQ(shown.count("Nought"), 0u);

    // the send frame of page 3 carries 3 in the upper nibble
    CAN_Message frame;
    ASSERT_TRUE(kiv::monitor::buildSendFrame(gCAN_Block, gCAN_DP, dpIndex("Three"), frame));
    EXPECT_EQ(frame.DATA[0], 0x30);
    EXPECT_EQ(frame.DATA[1], 0xAA);

    // exported, the page value stands at the same bits; read again it decodes alike
    const QString out = dir.file("out.sym");
    ASSERT_EQ(ExportSymFile(out, 1), 0);
    EXPECT_TRUE(readLines(out).contains("Mux=Sel 4,4 3")) << readLines(out).join('\n').toStdString();
    ASSERT_EQ(loadSymFile(out), 0);
    EXPECT_EQ(gCAN_Block[0].mux_start, "4");
    EXPECT_EQ(decode({0x30, 0xAA}).count("Three"), 1u);
}

// A Motorola multiplexer across a byte boundary has no run of bits of its own: the line is
// named and nothing is read, in both formats; without "-m" the same lines are read.
TEST_F(SymMux, AMotorolaMultiplexerAcrossBytesIsRefusedNamingItsLine)
{
    ASSERT_EQ(loadSymFile(writeFile("keep.sym", kMotorolaPages)), 0);
    const CanBlockList before = gCAN_Block;
    struct Case {
        const char* what;
        QStringList lines;
        QString named;
    };
    const QStringList head31 = {"FormatVersion=3.1 // Do not edit!", "MuxChar=*", "", "{SEND}", ""};
    const std::vector<Case> cases{
        {"5.0", kHeader50 + QStringList{"{SEND}", "[M]", "ID=200h", "DLC=2", "Mux=Sel 4,8 3 -m", "Var=v unsigned 12,4"},
         "Mux=Sel 4,8 3 -m"},
        {"5.0 quoted name", kHeader50 + QStringList{"{SEND}", "[M]", "ID=200h", "DLC=2", "Mux=\"Page sel\" 6,4 1 -m"},
         "Mux=\"Page sel\" 6,4 1 -m"},
        {"3.1", head31 + QStringList{"[M]", "ID=200h", "Picture=****---- -------* ", "*=Sel\t3 -m"}, "*=Sel\t3 -m"},
    };
    for (const Case& c : cases) {
        kivtest::clearPromptHistory();
        EXPECT_EQ(loadSymFile(writeFile("bad.sym", c.lines)), 4) << c.what;
        ASSERT_EQ(kivtest::promptHistory().size(), 1u) << c.what;
        EXPECT_EQ(kivtest::promptHistory().back().title, "readSymFileProc");
        EXPECT_EQ(kivtest::promptHistory().back().text,
                  "The line '" + c.named + "' describes a multiplexer in Motorola byte order that crosses a byte boundary. "
                  "Such multiplexers are not supported: place it within one byte or write it without -m. The file was not read.")
            << c.what;
        EXPECT_EQ(gCAN_Block.size(), before.size()) << c.what;
        EXPECT_EQ(gCAN_Block[0].name, before[0].name) << c.what;

        QStringList intel = c.lines;
        intel.replaceInStrings(" -m", "");
        kivtest::clearPromptHistory();
        EXPECT_EQ(loadSymFile(writeFile("intel.sym", intel)), 0) << c.what;
        EXPECT_TRUE(kivtest::promptHistory().empty()) << c.what;
        ASSERT_EQ(loadSymFile(writeFile("keep.sym", kMotorolaPages)), 0);
    }
    EXPECT_EQ(gCAN_Block[0].mux_start, "4");
}

} // namespace kivtest
