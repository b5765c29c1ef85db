// The module-test receiver: bit fields, the choice of block, values and their texts, the
// refresh interval, and the buffered log with its writes by time and by row count.
#include "moduletest/modtest_bits.h"
#include "moduletest/modtest_receiver.h"
#include "records/service_window_flags.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/state_reset.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

using namespace kiv::moduletest;
namespace P = kiv::prompt;

namespace {

// Drives the module-test receiver with hand-built frames and checks the results. The bit-field
// tests call the field read directly; the others fill the block and data-point tables, feed frames
// through the fixture and look at the cells, the log buffer and the boxes. Clock, view and prompts
// are lambdas over fixture members, so a test moves time by changing tick or now and sees results
// in cells, logged and boxes. Recording state lives in gModtest globals, reset around each test.
// Tests that record set gModtestLastFlush to tick after the start, so the ten-second write counts
// from the fake clock.
CAN_Message frame(int32_t id, std::initializer_list<int> bytes)
{
    CAN_Message m;
    m.ID = id;
    int i = 0;
    for (int b : bytes)
        m.DATA[i++] = uint8_t(b);
    // Capped at the eight data bytes of a CAN frame. An empty list gives LEN 0, which the
    // block-choice test uses as a frame to be ignored.
    m.LEN = uint8_t(std::min(i, 8));
    return m;
}

// ---- bit fields -------------------------------------------------------------

struct BitsCase {
    const char* name;
    int start, length, order;
    std::vector<int> data;
    // Wider than the 32-bit result, so that -1 cannot collide with 0xFFFFFFFF, which Intel32
    // expects as a real value.
    int64_t want;   // -1: refused
};
// googletest picks this up by argument lookup; without it a failing case is printed as raw bytes.
void PrintTo(const BitsCase& c, std::ostream* os) { *os << c.name; }

class Bits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(Bits, FieldAsThePatternSays)
{
    const BitsCase& c = GetParam();
    CAN_Message m;
    for (size_t i = 0; i < c.data.size(); ++i)
        m.DATA[i] = uint8_t(c.data[i]);
    // Stays 8 even for NinthByteAllowed, whose value sits in DATA[8]: the read is bounded by the
    // data array and not by LEN.
    m.LEN = 8;
    // A start value that no case expects, so a read that returns 0 without storing anything is
    // noticed.
    uint32_t v = 0xDEAD;
    QString err;
    const int16_t r = CAN_Msg_Get_Bits(m, c.start, c.length, c.order, v, &err);
    if (c.want < 0) {
        EXPECT_EQ(r, 6);
        EXPECT_FALSE(err.isEmpty());
    } else {
        ASSERT_EQ(r, 0) << err.toStdString();
        EXPECT_EQ(v, uint32_t(c.want));
    }
}

// Intel takes the bytes as a little-endian number and counts the start from its lowest bit: AB CD
// is 0xCDAB, shifted right by 4 and cut to 8 bits gives 0xDA. Motorola takes them big-endian and
// counts from the top: 0xABCD without its first 4 bits starts with 0xBC. The last bit a field may
// use is the end of the ninth byte: 64 + 8 = 72 passes, 68 + 8 = 76 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bits,
    ::testing::Values(BitsCase{"Intel16", 0, 16, 0, {0x34, 0x12}, 0x1234},
                      BitsCase{"Motorola16", 0, 16, 1, {0x12, 0x34}, 0x1234},
                      BitsCase{"IntelStart4", 4, 8, 0, {0xAB, 0xCD}, 0xDA},
                      BitsCase{"MotorolaStart4", 4, 8, 1, {0xAB, 0xCD}, 0xBC},
                      BitsCase{"IntelAcrossThreeBytes", 4, 16, 0, {0x40, 0x23, 0x01}, 0x1234},
                      BitsCase{"MotorolaAcrossThreeBytes", 4, 16, 1, {0x01, 0x23, 0x40}, 0x1234},
                      BitsCase{"Intel32", 0, 32, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
                      BitsCase{"Intel32Offset", 4, 32, 0, {0x10, 0x32, 0x54, 0x76, 0x98}, 0x87654321},
                      BitsCase{"Motorola32Offset", 4, 32, 1, {0x08, 0x76, 0x54, 0x32, 0x10}, 0x87654321},
                      BitsCase{"SingleBitIntel", 9, 1, 0, {0x00, 0x02}, 1},
                      BitsCase{"LastByteIntel", 56, 8, 0, {0, 0, 0, 0, 0, 0, 0, 0x5A}, 0x5A},
                      BitsCase{"NinthByteAllowed", 64, 8, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0x77}, 0x77},
                      BitsCase{"BeyondByte8", 68, 8, 0, {}, -1},
                      BitsCase{"MotorolaBeyondByte8", 62, 16, 1, {}, -1},
                      BitsCase{"LengthZero", 0, 0, 0, {}, -1},
                      BitsCase{"Length33", 0, 33, 0, {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The bits a field occupies are exactly those whose change the field read sees, for every
// start, length and byte order within the eight data bytes.
TEST(FieldBits, AreTheBitsTheReadSees)
{
    for (int order : {0, 1})
        for (int length = 1; length <= 32; ++length)
            for (int start = 0; start + length <= 64; ++start) {
                // Leaves out fields that reach into a fifth byte, such as start 4 with length 32;
                // the two Offset cases above read that one.
                if (start % 8 + length > 32)
                    continue;
                const uint64_t bits = fieldBits(start, length, order);
                // Sets one bit at a time in an otherwise zero frame. The value read is then
                // nonzero exactly when that bit belongs to the field, whatever place it takes in
                // the result. Bit b is counted from the lowest bit of byte b / 8.
                for (int b = 0; b < 64; ++b) {
                    CAN_Message m;
                    m.DATA[b / 8] = uint8_t(1u << (b % 8));
                    uint32_t v = 0;
                    ASSERT_EQ(CAN_Msg_Get_Bits(m, start, length, order, v), 0);
                    ASSERT_EQ(v != 0, ((bits >> b) & 1) != 0) << start << "," << length << " order " << order << " bit " << b;
                }
            }
    EXPECT_EQ(fieldBits(0, 4, 0), 0x0Fu);
    EXPECT_EQ(fieldBits(4, 4, 1), 0x0Fu);
    // In Motorola order start 0 is the top bit of the byte, so the same arguments that give the
    // low nibble in Intel order give the high one here.
    EXPECT_EQ(fieldBits(0, 4, 1), 0xF0u);
    EXPECT_EQ(fieldBits(-1, 4, 0), 0u);
    EXPECT_EQ(fieldBits(0, 33, 0), 0u);
    // The field would run to bit 67; the mask keeps only the part inside the eight bytes, bits 60
    // to 63. An impossible start or length, as above, gives an empty mask.
    EXPECT_EQ(fieldBits(60, 8, 0), 0xFull << 60);
}

// ---- the receiver -------------------------------------------------------------

class Receiver : public ::testing::Test {
protected:
    // The reset comes first, so that the flag and the hooks set below start from fresh state and
    // stay in place for the test.
    void SetUp() override
    {
        kivtest::resetAllState();
        gModtestActive = 1;
        // Records each prompt as "title: text" and gives the default answer at once, so no test
        // waits for a user.
        P::setScriptedHandler([this](const P::Request& r) {
            boxes << r.title + ": " + r.text;
            return P::defaultAnswer(r);
        });
        // The lambdas read the members at each call, so a changed tick or now takes effect with
        // the next frame.
        ModuleTestClock c;
        c.tick = [this] { return tick; };
        c.now = [this] { return now; };
        setModuleTestClock(c);
        ModuleTestView v;
        // Rows count from 1 in the order of the data-point table. Reading cells[n] inserts an
        // empty text, so tests for an untouched row use count or compare the whole map.
        v.setCell = [this](int row, const QString& t) { cells[row] = t; };
        v.refreshSpeed = [this] { return speed; };
        v.setRecordCounter = [this](const QString& t) { counter = t; };
        v.receiveIndicator = [this] { ++indicator; };
        v.clearRecord = [this] { ++cleared; };
        v.writeLog = [this](const std::vector<Modultest_Log_Row>& rows, int32_t count) {
            // Counted before the failure check, so a refused write shows in writes while logged
            // stays as it was.
            ++writes;
            if (writeFails)
                return int16_t(6);
            // The number of valid rows is count; the size of the vector is not relied on.
            for (int32_t i = 0; i < count; ++i)
                logged.push_back(rows[size_t(i)]);
            return int16_t(0);
        };
        v.unloadWindow = [this] { ++unloaded; };
        setModuleTestView(v);
    }
    void TearDown() override
    {
        // The handler captures this fixture and must be gone before the fixture is destroyed.
        P::clearScriptedHandler();
        kivtest::resetAllState();
    }
    // Builds a data point that by default is Intel, unsigned, unscaled and shown as a plain
    // number. Start and length are stored as text, as the table holds them.
    static ModtestDp dp(const char* name, const char* block, int start, int length, int order = 0, int sign = 0,
                        double factor = 1, double offset = 0, int decimals = 0, const char* format = "")
    {
        ModtestDp d;
        d.variable_Name = name;
        d.CAN_Block_Name = block;
        d.bit_start = QString::number(start);
        d.bit_length = QString::number(length);
        d.dataformat = order;
        d.is_signed = int16_t(sign);
        d.factor = factor;
        d.offset = offset;
        d.decimal_point = int16_t(decimals);
        d.output_format = format;
        d.unit = "u";
        return d;
    }
    // Empty multiplexer texts make a plain block, which matches on the identifier alone.
    static ModtestBlock block(const char* name, int32_t id, int send = 1, const char* muxStart = "",
                              const char* muxLength = "", int32_t muxVal = 0)
    {
        return {name, id, send, muxStart, muxLength, muxVal};
    }
    // Calls the receiver directly, past Modultest_Forward_Msg, which drops frames while the module
    // test is off or when they are empty. Without a time the log takes its stamp from now; a
    // nonzero force passes the refresh interval.
    void receive(const CAN_Message& m, const QString& time = {}, int16_t force = 0)
    {
        CAN_Extern_Modultest_CAN_Receive(m, time, force);
    }

    // Milliseconds, used for the refresh interval and the buffer write. It is independent of now,
    // which gives the log its stamps and its cycle, so a test that needs both must advance both.
    int32_t tick = 100000;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0));
    // Slider position; the tests take the interval as (100 - speed) * 10 ms, so 100 gives 0, 90
    // gives 100 and 0 gives 1000.
    int speed = 100;
    std::map<int, QString> cells;
    QString counter;
    int indicator = 0, cleared = 0, writes = 0, unloaded = 0;
    bool writeFails = false;
    std::vector<Modultest_Log_Row> logged;
    QStringList boxes;
};

// Builds the expected text in the system locale, so the tests hold with a decimal comma as well as
// a point. Group separators are dropped: 1234.5 must not become 1,234.5.
QString dec(double v, int decimals)
{
    QLocale l = QLocale::system();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return decimals > 0 ? l.toString(v, 'f', decimals) : l.toString(v, 'g', 15);
}

TEST_F(Receiver, ValuesWithSignFactorOffsetAndFormat)
{
    ModtestTables t;
    t.blocks = {block("B", 0x100)};
    t.dps = {dp("s8", "B", 0, 8, 0, 1), dp("u8", "B", 8, 8), dp("s32", "B", 16, 32, 0, 1),
             dp("scaled", "B", 48, 16, 0, 0, 0.1, 0, 2), dp("hex", "B", 8, 8, 0, 0, 1, 0, 0, "hEx"),
             dp("hex0", "B", 48, 4, 0, 0, 1, 0, 0, "HEX"), dp("offset", "B", 8, 8, 0, 0, 0.5, -10, 1)};
    Modultest_Set_Tables(t);
    // s8 = FF (-1), u8 = FF, s32 = FFFFFFFF, scaled = 1234 (04D2, Intel)
    receive(frame(0x100, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD2, 0x04}));
    EXPECT_EQ(cells[1], "-1");
    EXPECT_EQ(cells[2], "255");
    EXPECT_EQ(cells[3], "-1");
    EXPECT_EQ(cells[4], dec(123.4, 2));
    EXPECT_EQ(cells[5], "0xFF");
    EXPECT_EQ(cells[6], "0x2");
    EXPECT_EQ(cells[7], dec(117.5, 1));
    // Once for the frame, though seven rows were refreshed.
    EXPECT_EQ(indicator, 1);
    // Even at interval 0 a row is refreshed only on a new tick; without this step the second frame
    // would be dropped.
    tick += 10;
    receive(frame(0x100, {0x7F, 0x00, 0, 0, 0, 0x80, 0x00, 0x00}));
    EXPECT_EQ(cells[1], "127");
    EXPECT_EQ(cells[3], QString::number(int32_t(0x80000000)));   // signed at its minimum
    EXPECT_EQ(cells[5], "0x0");
    EXPECT_EQ(cells[6], "0x0");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(Receiver, BlockChoiceByIdentifierSendFlagAndMultiplexer)
{
    ModtestTables t;
    // All five blocks share one identifier. NotSent comes first but has its send flag at 0, so it
    // must not be chosen; byte 0 selects between the two multiplexed blocks.
    t.blocks = {block("NotSent", 0x200, 0), block("Mux1", 0x200, 1, "0", "8", 1), block("Mux2", 0x200, 1, "0", "8", 2),
                block("Plain", 0x200), block("Late", 0x200)};
    t.dps = {dp("a", "NotSent", 8, 8), dp("b", "Mux1", 8, 8), dp("c", "Mux2", 8, 8), dp("d", "Plain", 8, 8),
             dp("e", "Late", 8, 8)};
    Modultest_Set_Tables(t);
    receive(frame(0x200, {2, 42}));
    EXPECT_EQ(cells, (std::map<int, QString>{{3, "42"}}));
    tick += 10;
    receive(frame(0x200, {1, 43}));
    EXPECT_EQ(cells[2], "43");
    tick += 10;
    receive(frame(0x200, {9, 44}));   // no multiplexer row: the first plain block
    EXPECT_EQ(cells[4], "44");
    EXPECT_EQ(cells.count(5), 0u);
    EXPECT_EQ(cells.count(1), 0u);
    tick += 10;
    cells.clear();
    receive(frame(0x201, {9, 44}));
    gModtestActive = 0;
    Modultest_Forward_Msg(frame(0x200, {9, 45}));
    gModtestActive = 1;
    CAN_Message empty = frame(0x200, {});
    Modultest_Forward_Msg(empty);
    EXPECT_TRUE(cells.empty());
    // Same tick as the ignored frames above: they must not have used up this tick's refresh, and
    // the cells stayed empty because of the frames and not because of the interval.
    Modultest_Forward_Msg(frame(0x200, {9, 46}));
    EXPECT_EQ(cells[4], "46");
}

TEST_F(Receiver, RefreshIntervalFollowsTheSlider)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    t.dps = {dp("v", "B", 0, 8)};
    Modultest_Set_Tables(t);
    speed = 100;   // interval 0: every new millisecond
    receive(frame(0x10, {1}));
    receive(frame(0x10, {2}));
    EXPECT_EQ(cells[1], "1");
    tick += 1;
    receive(frame(0x10, {3}));
    EXPECT_EQ(cells[1], "3");
    speed = 0;   // at most once per 1000 ms
    // The time passed must exceed the interval: exactly 1000 ms is too early, 1001 is enough. The
    // same rule at interval 0 lets a difference of 1 through.
    tick += 1000;
    receive(frame(0x10, {4}));
    EXPECT_EQ(cells[1], "3");
    tick += 1;
    receive(frame(0x10, {5}));
    EXPECT_EQ(cells[1], "5");
    receive(frame(0x10, {6}), {}, 1);   // force
    EXPECT_EQ(cells[1], "6");
}

TEST_F(Receiver, HexOutOfRangeShowsAMarkerLogsNothingAndAsksOnce)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    // Reads the same byte as the first row but signed: 0x80 is -128, which has no hex form here.
    // The box names both the signed value and the raw 128.
    t.dps = {dp("ok", "B", 0, 8), dp("neg", "B", 0, 8, 0, 1, 1, 0, 0, "HEX")};
    Modultest_Set_Tables(t);
    Modultest_Start_Recording(0);
    gModtestLastFlush = tick;
    receive(frame(0x10, {0x80}));
    EXPECT_EQ(cells[1], "128");
    EXPECT_EQ(cells[2], kModtestHexErrorText);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("CAN_Extern_Modultest_CAN_Receive: " + LNG_Get_Text(2760) + "4294967296" +
                                    LNG_Get_Text(2761) + "-128!\nBlock=B, DP=neg\nRohwert=128"))
        << boxes[0].toStdString();
    tick += 10;
    receive(frame(0x10, {0x81}));
    EXPECT_EQ(boxes.size(), 1);
    // One row for each of the two frames, 128 and 129; the row with the marker is not logged.
    EXPECT_EQ(gModtestLogCount, 2);   // only the good data point
    for (const Modultest_Log_Row& r : gModtestLogBuf)
        EXPECT_EQ(r.Variable, "ok");
}

TEST_F(Receiver, FieldBeyondTheFrameEndsTheModuleTestWithTheBoxes)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    // Bits 70 to 77 lie past the ninth byte, so the read is refused. The rows before and after it
    // show how far the frame is worked through.
    t.dps = {dp("good", "B", 0, 8), dp("far", "B", 70, 8), dp("after", "B", 8, 8)};
    Modultest_Set_Tables(t);
    receive(frame(0x10, {1, 2}));
    EXPECT_EQ(cells[1], "1");   // the handlers are off: the field shows the marker, the rest goes on
    EXPECT_EQ(cells[2], kModtestHexErrorText);
    EXPECT_EQ(cells[3], "2");
    EXPECT_TRUE(boxes.isEmpty());
    gErrorHandlersOn = true;
    tick += 10;
    // Emptied so that the missing row 3 at the end speaks for this frame and not for the one
    // before.
    cells.clear();
    receive(frame(0x10, {3, 4}));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains(LNG_Get_Text(2788) + "4: ")) << boxes[0].toStdString();
    // Block and data-point indexes count from 0, so j=1 is the second data point, shown in row 2.
    EXPECT_TRUE(boxes[0].contains("i=0, j=1, DP_MAX=3")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(LNG_Get_Text(2789) + "B" + LNG_Get_Text(2790) + "10h")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].endsWith("Bitstart=70\nBitlength=8\nDataformat=0")) << boxes[1].toStdString();
    EXPECT_EQ(unloaded, 1);
    EXPECT_EQ(cells.count(3), 0u);
}

TEST_F(Receiver, LoggingOnChangeAndByCycle)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    t.dps = {dp("v", "B", 0, 8)};
    Modultest_Set_Tables(t);
    Modultest_Start_Recording(0);
    gModtestLastFlush = tick;
    receive(frame(0x10, {1}));
    tick += 5;
    receive(frame(0x10, {1}));   // unchanged: not again
    tick += 5;
    receive(frame(0x10, {2}));
    ASSERT_EQ(gModtestLogCount, 2);
    EXPECT_EQ(gModtestLogBuf[0].SValue, "1");
    EXPECT_EQ(gModtestLogBuf[1].SValue, "2");
    EXPECT_EQ(gModtestLogBuf[1].Message_number, 1);
    EXPECT_EQ(gModtestLogBuf[1].Time_Stamp, "01.03.2026 12:00:00");
    EXPECT_EQ(gModtestLogBuf[1].Symbol, "B");
    EXPECT_EQ(gModtestLogBuf[1].Einheit, "u");
    // Rows written so far, then rows logged in all; nothing has left the buffer yet.
    EXPECT_EQ(counter, "0 / 2");

    // A new start empties the buffer and logs by time: the values 11 to 15 below all change, yet
    // none of them is logged.
    Modultest_Start_Recording(5);
    tick += 1;
    gModtestLastFlush = tick;
    receive(frame(0x10, {3}));   // first logging: the row's time is a month back
    for (int s = 1; s <= 6; ++s) {
        now = now.addSecs(1);
        tick += 1000;
        // Keeps the ten-second write from emptying the buffer that is checked below.
        gModtestLastFlush = tick;
        receive(frame(0x10, {uint8_t(10 + s)}));
    }
    // logged at 12:00:00, then first when more than 5 boundaries lie between: 12:00:06
    ASSERT_EQ(gModtestLogCount, 2);
    EXPECT_EQ(gModtestLogBuf[1].SValue, "16");
    EXPECT_EQ(writes, 0);
}

TEST_F(Receiver, TraceImportLogsTheTracedTime)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    t.dps = {dp("v", "B", 0, 8)};
    Modultest_Set_Tables(t);
    Modultest_Start_Recording(0);
    gModtestLastFlush = tick;
    receive(frame(0x10, {1}), "02.01.2020 10:11:12", 1);
    receive(frame(0x10, {2}), "02.01.2020 10:11:13", 1);   // same tick, forced
    ASSERT_EQ(gModtestLogCount, 2);
    EXPECT_EQ(gModtestLogBuf[0].Time_Stamp, "02.01.2020 10:11:12");
    EXPECT_EQ(gModtestLogBuf[1].Time_Stamp, "02.01.2020 10:11:13");
}

TEST_F(Receiver, BufferIsWrittenAfterTenSecondsAndAtFiveThousandRows)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    t.dps = {dp("v", "B", 0, 16)};
    Modultest_Set_Tables(t);
    Modultest_Start_Recording(0);
    gModtestLastFlush = tick;
    // Each value differs from the one before, so each frame logs a row. The 4999 rows take 4999
    // ms, so the time limit cannot cause the write; only the row count can.
    for (int i = 0; i < 4999; ++i) {
        tick += 1;
        receive(frame(0x10, {i & 0xFF, i >> 8}));
    }
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(gModtestLogCount, 4999);
    tick += 1;
    receive(frame(0x10, {0xFF, 0xFF}));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(logged.size(), 5000u);
    EXPECT_EQ(gModtestLogTotal, 5000);
    EXPECT_EQ(gModtestLogCount, 0);
    EXPECT_EQ(counter, "5000 / 5000");
    // Message numbers run on over the whole recording and do not restart with an emptied buffer.
    EXPECT_EQ(logged[4999].Message_number, 4999);
    for (size_t i = 0; i < logged.size(); ++i)
        ASSERT_EQ(logged[i].Message_number, int32_t(i));

    tick += 1;
    receive(frame(0x10, {1, 0}));
    tick += 9999;   // exactly 10 s after the write: not yet
    receive(frame(0x10, {2, 0}));
    EXPECT_EQ(writes, 1);
    tick += 1;
    receive(frame(0x10, {2, 0}));   // unchanged, but due by time
    EXPECT_EQ(writes, 2);
    // The repeated value added no row: only the two rows since the first write are new. The time
    // limit is thus checked even when nothing is logged.
    EXPECT_EQ(gModtestLogTotal, 5002);
    EXPECT_EQ(logged.back().Message_number, 5001);
}

TEST_F(Receiver, AFailedWriteEndsTheRecordingAndKeepsTheCounters)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    t.dps = {dp("v", "B", 0, 8)};
    Modultest_Set_Tables(t);
    Modultest_Start_Recording(0);
    gModtestLastFlush = tick;
    receive(frame(0x10, {1}));
    writeFails = true;
    // Just past ten seconds, so the next frame logs its row and then triggers the write that
    // fails.
    tick += 10001;
    receive(frame(0x10, {2}));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(gModtestRecording, 0);
    // Both rows stay in the buffer, and the total does not count them as written.
    EXPECT_EQ(gModtestLogCount, 2);
    EXPECT_EQ(gModtestLogTotal, 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "CAN_Extern_Modultest_CAN_Receive: " + LNG_Get_Text(2697));
}

TEST_F(Receiver, TickWrapStillWritesTheBuffer)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    t.dps = {dp("v", "B", 0, 8)};
    Modultest_Set_Tables(t);
    Modultest_Start_Recording(0);
    tick = INT32_MAX - 5;
    gModtestLastFlush = tick;
    receive(frame(0x10, {1}));
    tick = INT32_MIN + 3;   // wrapped
    receive(frame(0x10, {2}));
    // A tick below the last write means the counter wrapped, so counting restarts at the lowest
    // value. A plain difference would be negative and the write would not come due.
    EXPECT_EQ(gModtestLastFlush, INT32_MIN);
    EXPECT_EQ(writes, 0);
    // 10002 ms after the restart point, so the write is due and takes all three rows, the one from
    // before the wrap included.
    tick = INT32_MIN + 10002;
    receive(frame(0x10, {3}));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(logged.size(), 3u);
}

TEST_F(Receiver, AMinuteAtTwoThousandFramesASecondLosesNoLoggedRow)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    t.dps = {dp("counter", "B", 0, 16), dp("flag", "B", 16, 1)};
    Modultest_Set_Tables(t);
    speed = 90;   // 100 ms per row
    Modultest_Start_Recording(0);
    gModtestLastFlush = tick;
    int refreshes = 0;
    auto v = moduleTestView();
    auto setCell = v.setCell;
    // Wraps the fixture's own setter to count the calls. It refers to locals of this test, so it
    // must not be called after the test body.
    v.setCell = [&](int row, const QString& text) {
        ++refreshes;
        setCell(row, text);
    };
    setModuleTestView(v);
    for (int i = 0; i < 120000; ++i) {   // 0.5 ms apart
        if (i % 2 == 0)
            tick += 1;
        // The counter is the low 16 bits of i. About 200 frames pass between two refreshes, so it
        // differs each time, even where it wraps at 65536.
        receive(frame(0x10, {i & 0xFF, (i >> 8) & 0xFF, (i >> 4) & 1}));
    }
    Modultest_Stop_Recording();
    // each row about ten times a second for 60 s
    EXPECT_GE(refreshes, 2 * 590);
    EXPECT_LE(refreshes, 2 * 601);
    // A write comes after more than 10000 ms, so five fit into the 60 s and the sixth comes from
    // the stop.
    EXPECT_GE(writes, 6);   // every ten seconds, and at the stop
    EXPECT_EQ(int32_t(logged.size()), gModtestLogTotal);
    EXPECT_EQ(gModtestLogCount, 0);
    // Numbers without a gap or a repeat show that no row was lost or written twice across the
    // writes.
    for (size_t i = 0; i < logged.size(); ++i)
        ASSERT_EQ(logged[i].Message_number, int32_t(i));
    EXPECT_GT(logged.size(), 590u);   // the counter changes at every refresh
}

TEST_F(Receiver, StoppingWritesTheWaitingRows)
{
    ModtestTables t;
    t.blocks = {block("B", 0x10)};
    t.dps = {dp("v", "B", 0, 8)};
    Modultest_Set_Tables(t);
    Modultest_Start_Recording(0);
    gModtestLastFlush = tick;
    receive(frame(0x10, {7}));
    Modultest_Stop_Recording();
    // No time has passed and one row is waiting, so only the stop can have caused this write.
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].SValue, "7");
    EXPECT_EQ(gModtestRecording, 0);
}

} // namespace
