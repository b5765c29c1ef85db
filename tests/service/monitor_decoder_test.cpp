// The decoder as the CAN monitor uses it: frames shorter than a field, one identifier in both
// frame types, an unknown multiplexer value and a hexadecimal value out of range at a high
// frame rate; a failed batch and records that arrive while a batch is written.
#include "moduletest/modtest_receiver.h"
#include "windows/service/monitor/monitor_state.h"
#include "windows/service/monitor/monitor_tables.h"
#include "records/service_window_flags.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/station_profiles.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>

using namespace kiv::moduletest;
namespace P = kiv::prompt;

namespace {

// Feeds hand-made CAN frames straight into the decoder, without a bus or a window, and checks the
// cells, prompts and log records that result. The fixture loads a small set of blocks and fields
// and replaces the decoder's view and clock with callbacks into its own members. A frame goes
// through Modultest_Forward_Msg, decoded text lands in cells, and recorded rows reach written when
// a batch is saved. Time moves only when a test or the frame helper changes tick, so the timing of
// batches is under the test's control.
class MonitorDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        // Two tests read the prompt history, so entries from an earlier test must not be counted.
        kivtest::clearPromptHistory();
        P::setScriptedHandler([](const P::Request&) {
            P::Answer a;
            a.button = P::Ok;
            return a;
        });
        ModtestTables t;
        // STD and EXT share identifier 0x300 and differ only in frame type, so the type alone has
        // to pick the block.
        t.blocks.push_back(block("STD", 0x300, 0));
        t.blocks.push_back(block("EXT", 0x300, 1));
        ModtestBlock m1 = block("MUX1", 0x400, -1);
        m1.mux_length = "8";
        m1.mux_val = 1;
        // The copy keeps the identifier and the multiplexer length, so MUX1 and MUX2 differ only
        // in name and in the value that selects them.
        ModtestBlock m2 = m1;
        m2.name = "MUX2";
        m2.mux_val = 2;
        t.blocks.push_back(m1);
        t.blocks.push_back(m2);
        t.blocks.push_back(block("ONLYEXT", 0x500, 1));
        t.dps.push_back(field("s_low", "STD", 0, 8));
        t.dps.push_back(field("s_high", "STD", 48, 16));   // bytes 6..7
        t.dps.push_back(field("e_low", "EXT", 0, 8));
        t.dps.push_back(field("m1", "MUX1", 8, 8));
        t.dps.push_back(field("m2", "MUX2", 8, 8));
        ModtestDp hex = field("hex", "ONLYEXT", 0, 8);
        // Signed together with hexadecimal output makes 0xFF a negative value, which the prompt
        // test needs; 0x11 stays positive and is shown normally.
        hex.is_signed = 1;
        hex.output_format = "hex";
        t.dps.push_back(hex);
        Modultest_Set_Tables(t);
        ModuleTestView v;
        v.setCell = [this](int row, const QString& text) { cells[row] = text; };
        v.refreshSpeed = [] { return 100; };
        // Rows are collected even when writeResult reports a failure, so written counts attempts
        // and reveals a retry. Only the first count entries belong to the batch.
        v.writeLog = [this](const std::vector<Modultest_Log_Row>& rows, int32_t count) {
            if (duringWrite)
                duringWrite();
            for (int32_t i = 0; i < count; ++i)
                written.push_back(rows[size_t(i)]);
            return writeResult;
        };
        v.clearRecord = [this] { ++cleared; };
        setModuleTestView(v);
        ModuleTestClock c;
        c.tick = [this] { return tick; };
        c.now = [] { return QDateTime(QDate(2027, 2, 3), QTime(9, 5, 7)); };
        setModuleTestClock(c);
        // Set last, once tables, view and clock are in place.
        gModtestActive = 1;
    }
    void TearDown() override
    {
        P::clearScriptedHandler();
        kivtest::resetAllState();
    }
    static ModtestBlock block(const char* name, int id, int16_t ext)
    {
        ModtestBlock b;
        b.name = name;
        b.can_id = id;
        b.send = 1;
        b.extended = ext;
        return b;
    }
    static ModtestDp field(const char* name, const char* blockName, int start, int length)
    {
        ModtestDp d;
        d.variable_Name = name;
        d.CAN_Block_Name = blockName;
        d.bit_start = QString::number(start);
        d.bit_length = QString::number(length);
        return d;
    }
    // The byte list gives the frame length and must fit into DATA, as its size is not checked. The
    // tick advances before the frame is handed over, so no two frames carry the same time.
    void frame(int id, bool ext, std::initializer_list<int> bytes)
    {
        CAN_Message m;
        m.ID = id;
        m.MSGTYPE = ext ? MSGTYPE_EXTENDED : MSGTYPE_STANDARD;
        m.LEN = uint8_t(bytes.size());
        int k = 0;
        for (int b : bytes)
            m.DATA[k++] = uint8_t(b);
        tick += 1;
        Modultest_Forward_Msg(m);
    }
    // Translates a position in the dps list of SetUp into a cell row: 0 s_low, 1 s_high, 2 e_low,
    // 3 m1, 4 m2, 5 hex. It is valid only after the tables are set.
    int row(int dp) const { return gModtest_DP_Row[size_t(dp)]; }

    // Holds only rows the decoder has written, so a missing key means the field was never shown.
    std::map<int, QString> cells;
    std::vector<Modultest_Log_Row> written;
    std::function<void()> duringWrite;
    // Zero lets a batch succeed; the failure test sets another value.
    int16_t writeResult = 0;
    int cleared = 0;
    int32_t tick = 1000;
};

TEST_F(MonitorDecoder, AFieldBeyondTheFrameLengthIsKept)
{
    frame(0x300, false, {7, 0, 0, 0, 0, 0, 0x12, 0x34});
    EXPECT_EQ(cells[row(0)], "7");
    // Bit 48 is the start of byte 6, and the low byte comes first: 0x12, 0x34 reads as 0x3412,
    // shown as 13330.
    EXPECT_EQ(cells[row(1)], QString::number(0x3412));
    frame(0x300, false, {9, 0});   // two bytes: the field in bytes 6..7 is not in the frame
    EXPECT_EQ(cells[row(0)], "9");
    EXPECT_EQ(cells[row(1)], QString::number(0x3412));
}

TEST_F(MonitorDecoder, EachFrameTypeGoesToItsBlockAndAnOtherwiseUnmatchedTypeToTheFirstById)
{
    frame(0x300, true, {5});
    EXPECT_EQ(cells[row(2)], "5");
    // count is used because the index operator would itself add an empty cell.
    EXPECT_EQ(cells.count(row(0)), 0u);
    frame(0x300, false, {6});
    EXPECT_EQ(cells[row(0)], "6");
    EXPECT_EQ(cells[row(2)], "5");
    // ONLYEXT has no standard twin: a standard frame still reaches it by identifier
    frame(0x500, false, {0x11});
    EXPECT_EQ(cells[row(5)], "0x11");
}

TEST_F(MonitorDecoder, AnUnknownMultiplexerValueChangesNothing)
{
    // Byte 0 selects the block and byte 1 is the value, so 2 shows 42 in m2 and leaves m1
    // untouched.
    frame(0x400, false, {2, 42});
    EXPECT_EQ(cells[row(4)], "42");
    EXPECT_EQ(cells.count(row(3)), 0u);
    const auto before = cells;
    frame(0x400, false, {3, 43});
    EXPECT_EQ(cells, before);
}

TEST_F(MonitorDecoder, ANegativeHexValueIsReportedOncePerDataPointAndImport)
{
    for (int i = 0; i < 8000; ++i)
        frame(0x500, true, {0xFF});
    int boxes = 0;
    // Title and the start of the text are both compared, so other prompts do not disturb the
    // count.
    for (const P::Request& r : kivtest::promptHistory())
        if (r.title == "CAN_Extern_Modultest_CAN_Receive" && r.text.startsWith(LNG_Get_Text(2760)))
            ++boxes;
    EXPECT_EQ(boxes, 1);
}

TEST_F(MonitorDecoder, AFailedBatchKeepsItsRecordsStopsWith2697AndTheStopDoesNotRetry)
{
    Modultest_Start_Recording(0);
    frame(0x300, false, {1});
    frame(0x300, false, {2});
    frame(0x300, false, {3});
    // Each one-byte frame gives one record, and three frames one tick apart stay below the point
    // where a batch is written.
    EXPECT_EQ(gModtestLogCount, 3);
    writeResult = 3;
    // The jump in time makes the next frame trigger the write, which fails with the result set
    // above and ends the recording.
    tick += 10001;
    frame(0x300, false, {4});
    EXPECT_EQ(gModtestRecording, 0);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(gModtestLogCount, 4) << "the batch's records stay waiting";
    EXPECT_EQ(gModtestLogWritten, 0);
    ASSERT_FALSE(kivtest::promptHistory().empty());
    EXPECT_EQ(kivtest::promptHistory().back().text, LNG_Get_Text(2697));
    // The attempts are noted before the stop, since failed rows are in written too.
    const size_t tries = written.size();
    Modultest_Stop_Recording();
    EXPECT_EQ(written.size(), tries) << "no retry at the stop";
}

TEST_F(MonitorDecoder, RecordsArrivingDuringAWriteWaitForTheNextOne)
{
    Modultest_Start_Recording(0);
    frame(0x300, false, {1});
    frame(0x300, false, {2});
    duringWrite = [this] {
        duringWrite = {};
        frame(0x300, false, {9});   // decoded while the batch is written
    };
    // The stop writes the two waiting records, and the frame that arrives meanwhile adds a third.
    // That one must be written before the stop returns: three written in total, none waiting.
    Modultest_Stop_Recording();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(gModtestLogWritten, 3);
    EXPECT_EQ(gModtestLogCount, 0);
    EXPECT_EQ(written[2].SValue, "9");
    // Numbering starts at 0 and carries on across batches, so the late record is number 2.
    EXPECT_EQ(written[2].Message_number, 2);
}

} // namespace
