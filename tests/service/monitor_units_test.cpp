// The CAN monitor's plain units: the bit layout and its inverse, the send entry, the tables
// (swap, layout, send frame), the log database names and checks, and the trace reader.
#include "moduletest/modtest_bits.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "windows/service/monitor/monitor_bits.h"
#include "service/monitor/monitor_recorder.h"
#include "service/monitor/monitor_send_input.h"
#include "windows/service/monitor/monitor_tables.h"
#include "windows/service/monitor/monitor_tra.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <ostream>

using namespace kiv::monitor;

namespace {

// ---- bit layout -----------------------------------------------------------------------

struct EncodeCase {
    // Becomes part of the gtest case name through the lambda in the instantiation, so it must be
    // unique in its table and may hold letters, digits and underscores but no spaces or signs.
    const char* name;
    int start, length, order;
    int32_t value;
    ModtestImage expected;
};
// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// EncodeCase; without it a failing case would be shown as raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeTable : public ::testing::TestWithParam<EncodeCase> {};

// The literal image pins the layout by itself, and the read-back then checks the inverse. A round
// trip alone would also pass if both directions shared the same mistake.
TEST_P(EncodeTable, PlacesTheFieldAndReadsBack)
{
    const EncodeCase& c = GetParam();
    ModtestImage image{};
    Modultest_Encode_Value(image, c.start, c.length, c.value, c.order);
    EXPECT_EQ(image, c.expected);
    CAN_Message m;
    m.LEN = 8;
    std::copy(image.begin(), image.end(), m.DATA);
    uint32_t back = 0;
    ASSERT_EQ(CAN_Msg_Get_Bits(m, c.start, c.length, c.order, back), 0);
    // Shifting a 32-bit value by 32 is undefined in C++, so full-width fields take the constant.
    // The read-back is unsigned and not sign-extended: -1 in 8 bits comes back as 0xFF, which is
    // what -1 & 0xFF gives.
    const uint32_t mask = c.length >= 32 ? 0xFFFFFFFFu : (1u << c.length) - 1;
    EXPECT_EQ(back, uint32_t(c.value) & mask);
}

// For 0x1234 at bit 4, Intel order amounts to 0x1234 << 4 = 0x12340 stored low byte first: 40 23
// 01. Motorola order puts the same three bytes the other way round: 01 23 40. A value wider than
// its field loses its high bits, so 0x1F in 4 bits leaves 0x0F.
INSTANTIATE_TEST_SUITE_P(
    Monitor, EncodeTable,
    ::testing::Values(EncodeCase{"intel_1234_at_4", 4, 16, 0, 0x1234, {0x40, 0x23, 0x01, 0, 0, 0, 0, 0}},
                      EncodeCase{"motorola_1234_at_4", 4, 16, 1, 0x1234, {0x01, 0x23, 0x40, 0, 0, 0, 0, 0}},
                      EncodeCase{"s8_minus_one", 8, 8, 0, -1, {0, 0xFF, 0, 0, 0, 0, 0, 0}},
                      EncodeCase{"intel_32_bits", 32, 32, 0, int32_t(0xDEADBEEF), {0, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE}},
                      EncodeCase{"motorola_32_bits", 0, 32, 1, 0x01020304, {1, 2, 3, 4, 0, 0, 0, 0}},
                      EncodeCase{"one_bit_63", 63, 1, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0x80}},
                      EncodeCase{"value_cut_to_field", 0, 4, 0, 0x1F, {0x0F, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MonitorBits, BitsBeyondByteSevenAreNotPlaced)
{
    ModtestImage image{};
    // Bits 60 to 63 are the high nibble of byte 7 and receive four ones, hence 0xF0; bits 64 to 67
    // have no byte in the image and are dropped.
    Modultest_Encode_Value(image, 60, 8, 0xFF, 0);
    EXPECT_EQ(image[7], 0xF0);
    // The last bit is 60 + 8 - 1 = 67, and 67 / 8 gives 8, one past the last valid index, which is
    // how a caller can tell that a field does not fit. A negative start needs its own answer, as
    // the same sum for -1 and 8 would give byte 0.
    EXPECT_EQ(fieldLastByte(60, 8), 8);
    EXPECT_EQ(fieldLastByte(4, 16), 2);
    EXPECT_EQ(fieldLastByte(-1, 8), -1);
}

// ---- send entry -------------------------------------------------------------------------

CAN_DP_STR dp(int length, bool isSigned, double factor = 1, double offset = 0)
{
    CAN_DP_STR d;
    // The factor_zero row looks for this name inside the refusal text.
    d.variable_Name = "dp";
    d.bit_start = "0";
    d.bit_length = QString::number(length);
    d.is_signed = isSigned ? 1 : 0;
    d.factor = factor;
    d.offset = offset;
    return d;
}

struct SendCase {
    const char* name;
    const char* text;
    int length;
    bool isSigned;
    double factor, offset;
    bool ok;
    // Holds the bit pattern of the field in a signed 32-bit value, so the unsigned maximum
    // 4294967295 is expected as -1.
    int32_t raw;
    int firstText;      // text id the refusal starts with (0: accepted)
    // A fragment the refusal must contain. An empty string is contained in any text, so those rows
    // check nothing beyond the start of the message.
    const char* contains;
};
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class SendTable : public ::testing::TestWithParam<SendCase> {
protected:
    // Fragments such as "-128 and 127" are written in one language, so it has to be set before
    // checkSendInput builds its message.
    void SetUp() override { kivtest::profiles::language(2); }
};

TEST_P(SendTable, ReadsOrRefuses)
{
    const SendCase& c = GetParam();
    const SendInput in = checkSendInput(QString::fromUtf8(c.text), dp(c.length, c.isSigned, c.factor, c.offset));
    EXPECT_EQ(in.ok, c.ok) << in.message.toStdString();
    if (c.ok) {
        EXPECT_EQ(in.raw, c.raw);
        // Accepted rows stop here because their firstText is 0 and stands for no text.
        return;
    }
    EXPECT_TRUE(in.message.startsWith(LNG_Get_Text(int16_t(c.firstText)))) << in.message.toStdString();
    EXPECT_TRUE(in.message.contains(QString::fromUtf8(c.contains))) << in.message.toStdString();
}

// Decimal input is scaled back as (value - offset) / factor: with 0.5 and 10, 137,5 gives 127.5 /
// 0.5 = 255, the top of 8 bits, while 138 would need 256 and is refused. Hex input is taken as the
// raw value, so 0x1F stays 31 under the same scaling. Nine hex digits are refused even though the
// number is just 1. The letter decides for bare text: 1e3 is an exponent, 1d3 is hex.
INSTANTIATE_TEST_SUITE_P(
    Monitor, SendTable,
    ::testing::Values(SendCase{"decimal_12", "12", 8, false, 1, 0, true, 12, 0, ""},
                      SendCase{"hex_0x1F", "0x1F", 8, false, 0.5, 10, true, 31, 0, ""},
                      SendCase{"hex_1Fh", "1Fh", 8, false, 0.5, 10, true, 31, 0, ""},
                      SendCase{"bare_1A_is_hex", "1A", 8, false, 1, 0, true, 26, 0, ""},
                      SendCase{"1e3_is_decimal", "1e3", 16, false, 1, 0, true, 1000, 0, ""},
                      SendCase{"1d3_is_hex", "1d3", 16, false, 1, 0, true, 0x1D3, 0, ""},
                      SendCase{"nine_hex_digits", "0x000000001", 32, false, 1, 0, false, 0, 1527, "FFFFFFFF"},
                      SendCase{"hex_above_field", "0x10", 4, false, 1, 0, false, 0, 1529, "0xF."},
                      SendCase{"scaled_20", "20", 8, false, 0.5, 10, true, 20, 0, ""},
                      SendCase{"scaled_137_5_comma", "137,5", 8, false, 0.5, 10, true, 255, 0, ""},
                      SendCase{"scaled_138_refused", "138", 8, false, 0.5, 10, false, 0, 1524, "10 and 137,5."},
                      SendCase{"s8_minus_one", "-1", 8, true, 1, 0, true, -1, 0, ""},
                      SendCase{"s8_minus_129", "-129", 8, true, 1, 0, false, 0, 1524, "-128 and 127"},
                      SendCase{"factor_zero", "5", 8, false, 0, 0, false, 0, 1539, "dp"},
                      SendCase{"no_number", "x1", 8, false, 1, 0, false, 0, 1531, ""},
                      SendCase{"empty", "", 8, false, 1, 0, false, 0, 1531, ""},
                      SendCase{"halves_to_even", "2.5", 8, false, 1, 0, true, 2, 0, ""},
                      SendCase{"u32_top", "4294967295", 32, false, 1, 0, true, -1, 0, ""}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- tables ---------------------------------------------------------------------------------

CAN_BLOCK_STR block(const char* name, const char* id, const char* send, const char* ext = "0")
{
    CAN_BLOCK_STR b;
    b.name = name;
    b.can_id = id;
    // remove() matches case, so an ID written with 0X keeps its prefix; toUInt with base 16
    // accepts that prefix itself.
    b.can_id_num = int32_t(QString(id).remove("0x").toUInt(nullptr, 16));
    b.send = send;
    // The direction exists as text and as number; filling both from one argument keeps them in
    // agreement.
    b.send_num = QString(send).toInt();
    b.can_id_extended = ext;
    b.data_length = "8";
    return b;
}

CAN_DP_STR dpOf(const char* name, const char* blockName, int start, int length, int order = 0)
{
    CAN_DP_STR d;
    d.variable_Name = name;
    d.CAN_Block_Name = blockName;
    d.bit_start = QString::number(start);
    d.bit_length = QString::number(length);
    d.dataformat = order;
    d.unit = "u";
    return d;
}

// The shared tables are globals that outlive a test, so the state is reset before and after to
// keep one test's blocks out of the next.
class MonitorTablesTest : public ::testing::Test {
protected:
    void SetUp() override { kivtest::resetAllState(); }
    void TearDown() override { kivtest::resetAllState(); }
};

TEST_F(MonitorTablesTest, SendingBlocksGiveRowsOthersTheSendListMissingBlocksNothing)
{
    const CanBlockList blocks = {block("RX", "0x181", "1"), block("TX", "0x201", "0")};
    const CanDpList dps = {dpOf("a", "RX", 0, 8), dpOf("b", "TX", 0, 8), dpOf("c", "NONE", 0, 8),
                           dpOf("d", "RX", 8, 8)};
    const MonitorLayout l = layoutTables(blocks, dps);
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0].name, "a");
    EXPECT_EQ(l.rows[1].name, "d");
    // Indexed like dps and counted from 1, with 0 for no row: "a" has row 1, "d" row 2. "b"
    // belongs to a block with send 0 and "c" to a block that does not exist, so both get 0.
    EXPECT_EQ(l.dpRow, (std::vector<int16_t>{1, 0, 0, 2}));
    // The send list holds indexes into dps, not rows. "c" is missing here too, so a 0 in dpRow
    // does not by itself mean that a data point can be sent.
    EXPECT_EQ(l.sendList, std::vector<int>{1});
    CanBlockList swapped = blocks;
    swapSendDirection(swapped);
    const MonitorLayout s = layoutTables(swapped, dps);
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0].name, "b");
    // After the swap RX no longer sends, which moves its data points 0 and 3 to the send list and
    // leaves "b" as the single row.
    EXPECT_EQ(s.sendList, (std::vector<int>{0, 3}));
    EXPECT_EQ(swapped[1].send_num, 1);
}

TEST_F(MonitorTablesTest, TheCopyIsTakenAgainOnlyWhenTheSharedTablesChange)
{
    gCAN_Block = {block("TX", "0x201", "0")};
    gCAN_Block_Count = 1;
    gCAN_DP = {dpOf("b", "TX", 0, 8)};
    gCAN_DP_Count = 1;
    EXPECT_TRUE(takeSharedTables(false));
    monitorTables().dps[0].default_num = 77;   // a send value
    swapSendDirection(monitorTables().blocks);
    // The private copy now differs in a send value and in its directions, yet this must not count
    // as a change; otherwise a refresh would wipe what the user entered.
    EXPECT_FALSE(takeSharedTables(false));
    EXPECT_EQ(monitorTables().dps[0].default_num, 77);
    EXPECT_EQ(gCAN_Block[0].send, "0") << "the shared tables are never swapped";
    gCAN_DP[0].unit = "V";
    EXPECT_TRUE(takeSharedTables(false));
    // A real change replaces the whole copy, so the 77 set above is gone although a different
    // field was altered.
    EXPECT_EQ(monitorTables().dps[0].default_num, 0);
}

TEST_F(MonitorTablesTest, TheSendFrameHoldsEveryFieldOfTheBlockAndItsMultiplexer)
{
    CanBlockList blocks = {block("TX", "0X1ABCDEF0", "0", "1")};
    blocks[0].mux_start = "0";
    blocks[0].mux_length = "4";
    blocks[0].mux_val_num = 5;
    blocks[0].data_length = "3";
    CanDpList dps = {dpOf("a", "TX", 4, 16, 1), dpOf("b", "TX", 20, 4)};
    dps[0].default_num = 0x1234;
    dps[1].is_signed = 1;
    dps[1].bit_length = "4";
    // foldSigned needs the sign flag and the length set above: -1 in 4 bits becomes 15, the form
    // in which the frame builder gets the value.
    dps[1].default_num = foldSigned(dps[1], -1);
    EXPECT_EQ(dps[1].default_num, 15);
    CAN_Message f;
    // The index names a data point, whose block is then sent; "b" lands in the frame as well
    // although "a" was chosen.
    ASSERT_TRUE(buildSendFrame(blocks, dps, 0, f));
    EXPECT_EQ(uint32_t(f.ID), 0x1ABCDEF0u);
    EXPECT_EQ(f.MSGTYPE, MSGTYPE_EXTENDED);
    EXPECT_EQ(f.LEN, 3);
    // Motorola 1234h at 4 (01 23 40), mux 5 in the low nibble of byte 0, b = F in bits 20..23
    EXPECT_EQ(f.DATA[0], 0x01 | 0x05);
    EXPECT_EQ(f.DATA[1], 0x23);
    // Both fields meet in the high nibble here, and 40 | F0 is F0. In byte 0 the Motorola 1 and
    // the multiplexer 5 meet likewise and give 05.
    EXPECT_EQ(f.DATA[2], 0x40 | 0xF0);
    EXPECT_EQ(f.DATA[3], 0) << "bytes past the length stay clear";
    dps[1].CAN_Block_Name = "NONE";
    // Data point 1 now names a block that is not in the table, so no frame can be built for it.
    EXPECT_FALSE(buildSendFrame(blocks, dps, 1, f));
}

// ---- log databases ---------------------------------------------------------------------------

TEST(MonitorRecorder, NamesPutTheDayBeforeTheMonthAndNeverReuseAFile)
{
    // Day and month differ on purpose: 3 February has to appear as 0302, while month first would
    // give 0203.
    const QDateTime t(QDate(2027, 2, 3), QTime(9, 5, 7));
    EXPECT_EQ(logDbFileName(t), "CAN_TRACE_Auswertung_20270302_090507.mdb");
    kivtest::ScratchDir dir;
    const QString first = newLogDbPath(dir.path(), t);
    EXPECT_EQ(QFileInfo(first).fileName(), "CAN_TRACE_Auswertung_20270302_090507.mdb");
    QString err;
    const QString ref = dir.file("ref.mdb");
    ASSERT_TRUE(makeLogReference(ref, err)) << err.toStdString();
    // newLogDbPath proposes a free name without creating the file. The copy has to come before the
    // second call, or that call would find the first name still free.
    ASSERT_TRUE(copyReference(ref, first, err)) << err.toStdString();
    const QString second = newLogDbPath(dir.path(), t);
    EXPECT_EQ(QFileInfo(second).fileName(), "CAN_TRACE_Auswertung_20270302_090507_2.mdb");
    EXPECT_FALSE(copyReference(ref, first, err)) << "an existing log is never replaced";
    EXPECT_FALSE(copyReference(dir.file("missing.mdb"), second, err));
    EXPECT_FALSE(QFileInfo::exists(second));
    // The two files are ref.mdb and the first log. Hidden entries are listed too, so leftovers of
    // the failed copies would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

struct StartCase {
    const char* name;
    const char* cycle;
    bool minutes;
    bool ok;
    int32_t seconds;
    // Literal start of the refusal rather than a text id; unused when the start is accepted.
    const char* starts;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartTable : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartTable, TheCycleIsCheckedAndTurnedIntoSeconds)
{
    const StartCase& c = GetParam();
    kivtest::ScratchDir dir;
    QString err;
    const QString ref = dir.file("ref.mdb");
    ASSERT_TRUE(makeLogReference(ref, err));
    RecordStart in{ref, dir.path(), QString::fromUtf8(c.cycle), c.minutes, 3};
    // The callback stands in for the test whether the reference can be used; answering true leaves
    // the cycle as the value under test.
    const RecordCheck r = checkRecordStart(in, [](const QString&) { return true; });
    EXPECT_EQ(r.ok, c.ok) << r.message.toStdString();
    if (c.ok)
        EXPECT_EQ(r.cycleSeconds, c.seconds);
    else
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.starts))) << r.message.toStdString();
}

// The range is 0 to 10000 with both ends allowed. Minutes are multiplied by 60, so 2 becomes 120,
// and 2.5 seconds rounds to the even 2.
INSTANTIATE_TEST_SUITE_P(
    Monitor, StartTable,
    ::testing::Values(StartCase{"abc", "abc", false, false, 0, "Keine numerische Angabe"},
                      StartCase{"minus_one", "-1", false, false, 0, "Angabe bei"},
                      StartCase{"above_10000", "10001", false, false, 0, "Angabe bei"},
                      StartCase{"at_10000", "10000", false, true, 10000, ""},
                      StartCase{"zero", "0", false, true, 0, ""},
                      StartCase{"two_minutes", "2", true, true, 120, ""},
                      StartCase{"halves_to_even", "2.5", false, true, 2, ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MonitorRecorder, ReferenceLockedTooBigNoDataPointsOrNoFolderAreRefused)
{
    kivtest::profiles::language(2);
    kivtest::ScratchDir dir;
    QString err;
    const QString ref = dir.file("ref.mdb");
    ASSERT_TRUE(makeLogReference(ref, err));
    RecordStart in{ref, dir.path(), "0", false, 3};
    RecordCheck r = checkRecordStart(in, [](const QString&) { return false; });
    EXPECT_TRUE(r.message.startsWith(LNG_Get_Text(1545)));
    const QString big = dir.file("big.mdb");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sets the size without writing the data. The message expects 150MB, so a megabyte counts
        // as 1000 * 1000 bytes here; with 1024 * 1024 it would be about 143.
        ASSERT_TRUE(f.resize(150LL * 1000 * 1000));   // sparse
    }
    in.reference = big;
    r = checkRecordStart(in, [](const QString&) { return true; });
    EXPECT_EQ(r.message, LNG_Get_Text(1547) + "150MB");
    // The good reference goes back in before the next fault is set, so that the size cannot be the
    // reason for the following refusals.
    in.reference = ref;
    in.dpCount = 0;
    EXPECT_EQ(checkRecordStart(in, {}).message, LNG_Get_Text(1548));
    in.dpCount = 1;
    in.folder = dir.file("none");
    EXPECT_TRUE(checkRecordStart(in, {}).message.startsWith(LNG_Get_Text(1549)));
}

// ---- trace files ---------------------------------------------------------------------------------

std::vector<TraFrame> traFrames(int n)
{
    // The data bytes run on from frame to frame, so DATA[7] is 7, 15, 23 and so on and identifies
    // its frame. Times are half a second apart, and the message type alternates so that a reader
    // ignoring it would fail.
    std::vector<TraFrame> v;
    for (int i = 0; i < n; ++i) {
        TraFrame f;
        f.msg.ID = 0x100 + i;
        f.msg.MSGTYPE = i % 2 ? MSGTYPE_EXTENDED : MSGTYPE_STANDARD;
        f.msg.LEN = 8;
        for (int k = 0; k < 8; ++k)
            f.msg.DATA[k] = uint8_t(i * 8 + k);
        f.timeUs = i * 500000.0;
        v.push_back(f);
    }
    return v;
}

struct TraCase {
    const char* name;
    // Count written to the file, which the reader must treat as the index of the last frame and
    // not as a number of frames.
    int32_t count;
    int recordSize;
    int cut;
    int expectRead;
};
void PrintTo(const TraCase& c, std::ostream* os) { *os << c.name; }

class TraTable : public ::testing::TestWithParam<TraCase> {};

TEST_P(TraTable, ReadsToTheEndOfTheFileOrIndexN)
{
    const TraCase& c = GetParam();
    kivtest::ScratchDir dir;
    const QString path = dir.file("t.tra");
    const std::vector<TraFrame> frames = traFrames(5);
    ASSERT_TRUE(writeTraFile(path, c.count, frames, c.recordSize, c.cut));
    TraReader r;
    QString err;
    ASSERT_TRUE(r.open(path, err)) << err.toStdString();
    // open() gets nothing but the path, so the reader has to find out from the file whether
    // records take 35 or 36 bytes.
    EXPECT_EQ(r.recordSize(), c.recordSize);
    TraFrame f;
    int n = 0, progress = 0;
    while (r.next(f)) {
        EXPECT_EQ(f.msg.ID, frames[size_t(n)].msg.ID);
        EXPECT_EQ(f.msg.MSGTYPE, frames[size_t(n)].msg.MSGTYPE);
        EXPECT_EQ(f.msg.DATA[7], frames[size_t(n)].msg.DATA[7]);
        EXPECT_DOUBLE_EQ(f.timeUs, frames[size_t(n)].timeUs);
        EXPECT_GE(r.progress(), progress);
        progress = r.progress();
        ++n;
    }
    EXPECT_EQ(n, c.expectRead);
    EXPECT_LE(progress, 100);
}

// Count 2 gives frames 0, 1 and 2, thus three reads. Counts of 0, -1 or 99 are no usable last
// index for five frames, and reading goes on to the end of the file. With 7 bytes cut off, the
// fifth record is incomplete and is not returned.
INSTANTIATE_TEST_SUITE_P(Monitor, TraTable,
                         ::testing::Values(TraCase{"n_zero", 0, 36, 0, 5}, TraCase{"n_minus_one", -1, 36, 0, 5},
                                           TraCase{"n_too_large", 99, 36, 0, 5},
                                           TraCase{"n_is_the_last_index", 4, 36, 0, 5},
                                           TraCase{"n_two_reads_0_to_2", 2, 36, 0, 3},
                                           TraCase{"cut_last_record", 5, 36, 7, 4},
                                           TraCase{"packed_35", 5, 35, 0, 5}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(MonitorTra, SecondsRoundHalvesToEvenAndDatesParse)
{
    EXPECT_EQ(traSeconds(1.5e6), 2);
    // Rounding halves upwards would give 3 here; 1.5 goes to 2 under either rule, so this is the
    // line that tells them apart.
    EXPECT_EQ(traSeconds(2.5e6), 2);
    EXPECT_EQ(traSeconds(2.6e6), 3);
    const QDateTime start(QDate(2027, 2, 3), QTime(9, 5));
    // The offset is rounded to whole seconds before it shows: 09:05:00 plus 1.5 s reads 09:05:02.
    EXPECT_EQ(traTimeText(start, 1.5e6), "03.02.2027 09:05:02");
    // Asserted first because the next line dereferences the optional.
    ASSERT_TRUE(parseStartDate("03.02.2027 09:05"));
    EXPECT_EQ(*parseStartDate("03.02.2027 09:05"), start);
    EXPECT_FALSE(parseStartDate("kein Datum"));
    EXPECT_FALSE(parseStartDate(""));
}

} // namespace
