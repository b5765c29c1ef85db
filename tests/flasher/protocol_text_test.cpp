// Trace texts and lists, unsigned conversions and module error texts.
#include "flasher/can_trace.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/protocol/unsigned_conv.h"
#include "shell/prompt/prompt.h"
#include "records/production_log_record.h"
#include "tests/common/shell_recorders.h"
#include "shell/shell_globals.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// Checks the text form of a CAN message, the trace list with its counters and refresh limit, the
// signed and unsigned conversions, and the module error texts. The trace tests run on global
// state: the Trace fixture clears it, then switches on both the list and the pane, and without
// either one CAN_Trace_Msg records nothing. Messages come from this helper, which goes through
// CAN_Msg_Build. The conversion tests have no fixture, so the one that scripts a prompt has to
// remove its handler itself.
CAN_Message msg(int32_t id, uint8_t type, std::initializer_list<int> data)
{
    CAN_Message m;
    CAN_Msg_Build(m, id, type, data);
    return m;
}

class Trace : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::protocol::resetProtocolGlobals();
        kiv::trace::resetTrace();
        kiv::trace::traceList().listActive = true;
        gCanTraceActive = 1;
    }
    void TearDown() override
    {
        kiv::trace::resetTrace();
        kiv::trace::traceList().listActive = false;
        kiv::protocol::resetProtocolGlobals();
    }
};

} // namespace

TEST(TraceText, Lines)
{
    struct Case { CAN_Message m; const char* text; };
    // Type 2 prints the identifier with eight digits, so 5 becomes 00000005h and -1 becomes
    // FFFFFFFFh. Types 0 and 1 print the last three, so 0x12345 becomes 345h. Each data byte
    // brings its own leading blank, which is why an empty message still ends in two blanks.
    const Case cases[] = {
        {msg(0x1FFFFFF1, 2, {0x20, 0x10, 1, 2, 3, 4}), "1FFFFFF1h L:6   20 10 01 02 03 04"},
        {msg(0x7F0, 0, {0x00, 0xFF}), "7F0h L:2   00 FF"},
        {msg(0x7EA, 0, {}), "7EAh L:0  "},
        {msg(0x123, 0, {}), "123h L:0  "},
        {msg(0x12345, 0, {0xAB}), "345h L:1   AB"},
        {msg(0x12345, 1, {}), "345h L:0  "},
        {msg(0x5, 2, {0x0A}), "00000005h L:1   0A"},
        {msg(-1, 2, {}), "FFFFFFFFh L:0  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAN_Msg_To_Text(c.m), QString(c.text));
}

TEST(TraceText, LengthAboveEightIsShownAndLowered)
{
    CAN_Message m = msg(0x100, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    // The length is set by hand because the builder stops at eight. The text shows the 12 but
    // prints eight bytes, and the call lowers LEN in the caller's record afterwards.
    m.LEN = 12;
    EXPECT_EQ(CAN_Msg_To_Text(m), QString("100h L:12   01 02 03 04 05 06 07 08"));
    EXPECT_EQ(m.LEN, 8);
}

TEST_F(Trace, SentAndReceivedLinesAreCounted)
{
    // The last argument is the direction: 0 counts as sent and 1 as received.
    CAN_Trace_Msg(msg(0x7F0, 0, {0x0A}), 0);
    CAN_Trace_Msg(msg(0x7F1, 0, {0x0A, 0}), 1);
    const auto& l = kiv::trace::traceList();
    ASSERT_EQ(l.lines.size(), 2);
    EXPECT_EQ(l.lines[0], "Tx ID: 7F0h L:1   0A");
    EXPECT_EQ(l.lines[1], "Rx ID: 7F1h L:2   0A 00");
    EXPECT_EQ(gTraceTxCount, 1);
    EXPECT_EQ(gTraceRxCount, 1);
}

TEST_F(Trace, NothingWhenPaneHiddenListOffOrNoFrame)
{
    // Each condition is tried with the others fulfilled, so each must stop the line by itself. The
    // counters have to stay at zero as well.
    gCanTraceActive = 0;
    CAN_Trace_Msg(msg(0x100, 0, {}), 0);
    gCanTraceActive = 1;
    kiv::trace::traceList().listActive = false;
    CAN_Trace_Msg(msg(0x100, 0, {}), 1);
    kiv::trace::traceList().listActive = true;
    CAN_Trace_Msg(msg(0x100, MSGTYPE_STATUS, {}), 1);
    CAN_Trace_Msg(msg(0x100, 3, {}), 1);
    EXPECT_TRUE(kiv::trace::traceList().lines.isEmpty());
    EXPECT_EQ(gTraceTxCount + gTraceRxCount, 0);
}

TEST_F(Trace, RefreshAtMostEveryHundredMilliseconds)
{
    auto& l = kiv::trace::traceList();
    CAN_Trace_Msg(msg(0x100, 0, {}), 0);
    EXPECT_EQ(l.refreshCount, 1);
    // 50 ms after the first refresh the message is counted but not shown, so the caption stays at
    // 1. Another 70 ms pass the 100 ms limit, and the caption then jumps straight to 3.
    QThread::msleep(50);
    CAN_Trace_Msg(msg(0x100, 0, {}), 0);
    EXPECT_EQ(l.refreshCount, 1);
    EXPECT_EQ(l.txCaption, "1");
    QThread::msleep(70);
    CAN_Trace_Msg(msg(0x100, 0, {}), 0);
    EXPECT_EQ(l.refreshCount, 2);
    EXPECT_EQ(l.txCaption, "3");
}

TEST_F(Trace, ScrollsOnlyWhenIdleAndLong)
{
    auto& l = kiv::trace::traceList();
    // The lines are appended directly, so the list gets long without touching the counters or the
    // refresh time.
    for (int i = 0; i < 11; ++i)
        l.lines.append("x");
    gCanState = 5;
    CAN_Trace_Msg(msg(0x100, 0, {}), 0);
    EXPECT_EQ(l.currentLine, -1);
    // Waits out the refresh limit; otherwise the missing scroll could come from the limit and not
    // from gCanState. The list then holds 13 lines, and the last one has index 12.
    QThread::msleep(110);
    gCanState = 0;
    CAN_Trace_Msg(msg(0x100, 0, {}), 0);
    EXPECT_EQ(l.currentLine, 12);
}

TEST(UnsignedConv, Values)
{
    EXPECT_EQ(MsLongToUnsigned(-1), 4294967295.0);
    EXPECT_EQ(MsLongToUnsigned(5), 5.0);
    EXPECT_EQ(MsLongToUnsignedVariant(7).typeId(), QMetaType::Int);
    EXPECT_EQ(MsLongToUnsignedVariant(-1).toDouble(), 4294967295.0);
    EXPECT_EQ(MsUnsignedToLong(4294967295.0), -1);
    EXPECT_EQ(MsUnsignedToLong(2147483648.0), INT32_MIN);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(MsUnsignedToLong(2.5), 2);
    EXPECT_EQ(MsUnsignedToLong(3.5), 4);
    EXPECT_EQ(MsUnsignedToLong(2147483647.4), INT32_MAX);
    bool ok = true;
    // Values above 32767 wrap by 65536, so 65535 becomes -1. 65536 itself no longer fits 16 bits
    // and clears ok.
    EXPECT_EQ(MsUnsignedToInteger(65535, ok), -1);
    EXPECT_TRUE(ok);
    MsUnsignedToInteger(65536, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(MsIntegerToUnsigned(-1), 65535);
    EXPECT_EQ(MsUnsignedToSignedByte(200, ok), -56);
    EXPECT_TRUE(ok);
    MsUnsignedToSignedByte(256, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(MsSignedByteToUnsigned(-56), 200);
}

TEST(UnsignedConv, Shifts)
{
    struct Case { int32_t v, n, right, left; };
    // Shifts work on the 32-bit pattern without copying the sign: -1 right by 28 leaves 15. Left
    // by 31 keeps just the lowest bit, so 3 gives INT32_MIN. Counts of 32 or below zero give 0.
    const Case cases[] = {
        {-1, 28, 15, -268435456}, {INT32_MIN, 31, 1, 0}, {5, 32, 0, 0}, {5, 0, 5, 5},
        {1, 31, 0, INT32_MIN}, {3, 31, 0, INT32_MIN}, {(1 << 30) + 1, 1, (1 << 29), INT32_MIN + 2},
        {7, -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsShiftRight(c.v, c.n), c.right) << c.v << " >> " << c.n;
        EXPECT_EQ(MsShiftLeft(c.v, c.n), c.left) << c.v << " << " << c.n;
    }
}

TEST(UnsignedConv, OutOfRangeReportsToCallerAndAsksOnlyOutsideBatch)
{
    kivtest::clearPromptHistory();
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) {
        kiv::prompt::Answer a;
        a.button = 1;
        return a;
    });
    // These lie one below and one above the unsigned 32-bit range. ok starts as true, so only the
    // call can have cleared it.
    for (double d : {-1.0, 4294967296.0}) {
        bool ok = true;
        EXPECT_EQ(MsUnsignedToLong(d, &ok), 0);
        EXPECT_FALSE(ok);
    }
    ASSERT_EQ(kivtest::promptHistory().size(), 2u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "MsUnsignedToLong");
    EXPECT_TRUE(kivtest::promptHistory()[1].text.contains("4294967296"));
    // Silent (production) and command-line flashing: the caller alone hears of it.
    for (int16_t* flag : {&gSilentMode, &gFlashCmdMode}) {
        *flag = 1;
        bool ok = true;
        EXPECT_EQ(MsUnsignedToLong(-0.5 - 1, &ok), 0);
        EXPECT_FALSE(ok);
        *flag = 0;
    }
    // Still the two prompts from the loop above; the calls with a batch flag set have added none.
    EXPECT_EQ(kivtest::promptHistory().size(), 2u);
    kiv::prompt::clearScriptedHandler();
    kivtest::clearPromptHistory();
}

TEST(ModuleErrText, Table)
{
    EXPECT_EQ(Modul_Err_Text(0), "ERR_OK - OK");
    EXPECT_EQ(Modul_Err_Text(13), "ERR_OVERRUN  - Overrun error is detected.");
    EXPECT_EQ(Modul_Err_Text(22), "ERR_PROTECT - Protection error is detected.");
    EXPECT_EQ(Modul_Err_Text(26), "ERR_LINSYNC - LIN synchronization error is detected.");
    // 26 is the last code with a text here; 27 and negative codes get the fallback.
    EXPECT_EQ(Modul_Err_Text(27), "Error Text not found.");
    EXPECT_EQ(Modul_Err_Text(-1), "Error Text not found.");
}
