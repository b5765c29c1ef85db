// CAN_WRITE, CAN_READ with the user value, CAN_READ_CF and their wait, against a fake queue.
#include "tests/scripts/script_run_test_support.h"

using namespace kivtest;

namespace {

// Steps scripts tick by tick against a fake frame queue, clock, send status and user input, and
// checks what the CAN commands send, wait for and log. A test loads a script with start, then
// calls Script_Automat once per tick with frames queued in between, or lets runToEnd carry it to
// its end. The step index and the state then show where the run stands: 5 while CAN_READ waits, 6
// while CAN_READ_CF waits.
class ScriptCanCommands : public ScriptRunFixture {};

TEST_F(ScriptCanCommands, WriteSendsAndLeavesThePollOffBeforeARead)
{
    start("CAN_WRITE 100,0,2,1,2\r\n# c\r\nCAN_READ 500,101,0,1,9");
    Script_Automat();
    ASSERT_EQ(sent.size(), 1u);
    // The expression comes to 100: an ID written without the H suffix is decimal.
    EXPECT_EQ(sent[0].ID, 0x100 - 0x100 + 100);
    EXPECT_EQ(sent[0].LEN, 2);
    // The comment line between the two commands does not count as the next command; the read
    // behind it still keeps the poll off.
    EXPECT_FALSE(canPoll);
    start("CAN_WRITE 100,0,0\r\nCAN_READ_CF 500,101,0,8,0,\"A\"");
    Script_Automat();
    EXPECT_FALSE(canPoll);
    start("CAN_WRITE 100,0,0\r\nWAIT 0");
    Script_Automat();
    EXPECT_TRUE(canPoll);
    sendStatus = 7;
    start("CAN_WRITE 100,0,0");
    EXPECT_TRUE(runToEnd());
    EXPECT_TRUE(logText().contains(QStringLiteral("Fehler beim Senden. Ret=7\r\n")));
}

TEST_F(ScriptCanCommands, ReadTimesOutAfterItsTime)
{
    start("CAN_READ 500,100,0,1,5");
    Script_Automat();
    EXPECT_FALSE(canPoll);
    const uint32_t begun = clock;
    EXPECT_TRUE(runToEnd());
    EXPECT_GE(clock - begun, 500u);
    EXPECT_LE(clock - begun, 520u);
    EXPECT_TRUE(logText().contains(QStringLiteral("Timeout bei CAN_READ - Index 0\r\n")));
}

TEST_F(ScriptCanCommands, ReadSkipsUnrelatedTrafficAndWaitsPastAMismatch)
{
    start("CAN_READ 500,100,0,2,5,6\r\nWAIT 0");
    Script_Automat();
    for (int i = 0; i < 50; ++i)
        queue.push_back(frame(200 + i, 0, {5, 6}));
    queue.push_back(frame(100, 2, {5, 6}));      // extended, same number
    queue.push_back(frame(100, 0, {5, 6, 0}));   // other length
    queue.push_back(frame(100, 0, {5, 7}));      // a candidate with other data
    queue.push_back(frame(100, 0, {5, 6}));
    Script_Automat();
    // 54 frames were queued. One tick passes over the 50 other IDs, the extended frame and the one
    // of other length, then stops after the first candidate, the 53rd, so the matching frame is
    // left.
    EXPECT_EQ(queue.size(), 1u);   // one candidate per tick
    EXPECT_EQ(gScript_State, 5);
    const QString t = logText();
    EXPECT_TRUE(t.contains(QStringLiteral("Daten: 05 ")));
    bool redBold = false;
    for (const LogEntry& p : log)
        redBold = redBold || (p.text == QStringLiteral("07 ") && p.colour == kScriptRed && p.bold);
    EXPECT_TRUE(redBold);
    Script_Automat();
    EXPECT_EQ(gScript_Step, 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Daten: 05 06 \r\n")));
    EXPECT_TRUE(canPoll);
}

TEST_F(ScriptCanCommands, UserValueIsAddedBytewiseWithoutCarries)
{
    inputValue = 258;
    start("CAN_READ 500,100,0,4,0,1,2,3,0,0,0,0,Value,8,16");
    Script_Automat();
    EXPECT_EQ(inputs, 1);
    const auto& m = gScript_Commands[0].Msg;
    EXPECT_EQ(m.DATA[0], 0);
    // 258 is 0x0102. Start bit 8 puts its low byte on DATA[1] (1 + 2), and length 16 carries the
    // high byte to DATA[2] (2 + 1).
    EXPECT_EQ(m.DATA[1], 1 + 2);
    EXPECT_EQ(m.DATA[2], 2 + 1);
    EXPECT_EQ(m.DATA[3], 3);

    inputValue = 255;
    start("CAN_READ 500,100,0,2,1,7,0,0,0,0,0,0,Value,0,8");
    Script_Automat();
    // 1 + 255 wraps to 0 within the byte, and DATA[1] stays 7 as no carry is passed on.
    EXPECT_EQ(gScript_Commands[0].Msg.DATA[0], 0);
    EXPECT_EQ(gScript_Commands[0].Msg.DATA[1], 7);
}

TEST_F(ScriptCanCommands, ReuseWithoutEarlierInputUsesZeroAndGivingUpEndsTheRun)
{
    start("CAN_READ 500,100,0,1,9,0,0,0,0,0,0,0,!,0,8,1");
    Script_Automat();
    EXPECT_EQ(inputs, 0);
    // The 9 from the line, plus 0 as no value was entered before, plus the trailing 1.
    EXPECT_EQ(gScript_Commands[0].Msg.DATA[0], 10);
    inputGivesUp = true;
    start("CAN_READ 500,100,0,1,9,0,0,0,0,0,0,0,Value,0,8");
    EXPECT_TRUE(runToEnd());
    EXPECT_TRUE(logText().contains(QStringLiteral("Fehler bei der Benutzereingabe\r\n")));
}

TEST_F(ScriptCanCommands, UserValuePastTheDataBytesIsDropped)
{
    inputValue = 0x01020304;
    start("CAN_READ 500,100,0,8,0,0,0,0,0,0,0,0,Value,56,32");
    Script_Automat();
    // Start bit 56 is byte 7, which takes the low byte 4; the other three would land on bytes 8 to
    // 10.
    EXPECT_EQ(gScript_Commands[0].Msg.DATA[7], 4);
    EXPECT_EQ(gScript_State, 5);
}

TEST_F(ScriptCanCommands, TextOverTwoFramesCompletesAndEachFrameRestartsTheTime)
{
    start("CAN_READ_CF 300,100,0,8,2,\"ABCDEFGH\"");
    Script_Automat();
    EXPECT_EQ(gScript_State, 6);
    clock += 250;
    queue.push_back(frame(100, 0, {0, 0, 'A', 'B', 'C', 'D', 'E', 'F'}));
    Script_Automat();
    EXPECT_EQ(gScript_State, 6);
    clock += 250;   // 500 ms after the start, 250 after the first frame
    Script_Automat();
    EXPECT_EQ(gScript_State, 6);
    queue.push_back(frame(100, 0, {0, 0, 'G', 'H'}));
    Script_Automat();
    EXPECT_EQ(gScript_Step, 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Daten: 00 00 47 48 \"GH\"\r\n")));
}

TEST_F(ScriptCanCommands, TextMismatchIsLoggedAndTheWaitGoesOn)
{
    start("CAN_READ_CF 300,100,0,8,0,\"AB\"");
    Script_Automat();
    queue.push_back(frame(100, 0, {'A', 'X'}));
    Script_Automat();
    EXPECT_EQ(gScript_State, 6);
    EXPECT_TRUE(logText().contains(QStringLiteral("Daten: 41 ")));
    // The A matched before does not count any more: the text starts over with this frame.
    queue.push_back(frame(100, 0, {'A', 'B'}));
    Script_Automat();
    EXPECT_EQ(gScript_Step, 1);
    Script_Automat();
    EXPECT_EQ(gScript_State, 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("Script erfolgreich beendet!")));
}

} // namespace
