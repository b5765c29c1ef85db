// Module selection, controller family and the bootloader-id digit boxes.
#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "flasher/selection/selection_globals.h"
#include "flasher/selection/selection_events.h"
#include "records/service_window_flags.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles_low.h"

#include <gtest/gtest.h>

namespace {

// Checks how picking a scan row sets the address message and the controller family, and how a
// bootloader id moves between text and the digit boxes. putModule fills one row of the global scan
// tables, Modul_Select_Found or HCS12_Selected works from that row, and the tests read the outcome
// in gMsgAddress, gModController and the selection flags. Because these globals are shared, SetUp
// resets them and scripts the prompts to answer with button 1. FamilyOf runs the same fixture over
// a table of type bytes and list lines.
class Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::protocol::resetProtocolGlobals();
        kiv::automaton::resetAutomatonGlobals();
        kiv::automaton::resetAutomatonPort();
        kiv::selection::resetSelectionGlobals();
        kiv::service::resetServiceWindowFlags();
        kivtest::profiles::language(1);
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { return kiv::prompt::Answer{1}; });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        // The port may still hold a lambda that captured locals of the test body, such as the call
        // counter of the scan test, so it is emptied before those can be called again.
        kiv::automaton::resetAutomatonPort();
    }
    // Splits a 24-bit serial over entries 1 to 3 behind the type: 0xABCDEF becomes 0xAB, 0xCD,
    // 0xEF. The top part is not masked, so a larger serial would spill into entry 1.
    static void putModule(int i, int type, uint32_t serial, int mcuType, const QString& line)
    {
        gScanBytes[size_t(i)] = {int16_t(type), int16_t(serial >> 16), int16_t((serial >> 8) & 0xFF),
                                 int16_t(serial & 0xFF), 0, 0, 70, 0, 0};
        gScanMcuType[size_t(i)] = int16_t(mcuType);
        gScanLine[size_t(i)] = line;
    }
};

TEST_F(Selection, SelectFoundBuildsTheAddressForEachGeneration)
{
    ASSERT_TRUE(SetBootloaderIDs(0x1FFFFFF0, 1, 0));
    putModule(0, 3, 0x010203, 1, "66051 OK :  A : B : C");
    putModule(1, 7, 0xABCDEF, 2, "x");
    Modul_Select_Found(1);
    EXPECT_EQ(gModSelected, 1);
    EXPECT_EQ(gModSelectFlag, 1);
    EXPECT_EQ(gModSelectedLine, "x");
    EXPECT_EQ(gModController, 3);
    EXPECT_EQ(gMsgAddress.ID, gBlIdCmdTx);
    EXPECT_EQ(gMsgAddress.MSGTYPE, 2);
    ASSERT_EQ(gMsgAddress.LEN, 6);
    const uint8_t want[6] = {0x20, 0x10, 7, 0xAB, 0xCD, 0xEF};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(gMsgAddress.DATA[i], want[i]) << i;

    // The same call builds another message for the old generation: five bytes that start with the
    // type, then the serial 1, 2, 3 and a zero.
    gFlasherOld = 1;
    Modul_Select_Found(0);
    EXPECT_EQ(gMsgAddress.ID, 0x7EC);
    EXPECT_EQ(gMsgAddress.MSGTYPE, 0);
    ASSERT_EQ(gMsgAddress.LEN, 5);
    const uint8_t old[5] = {3, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(gMsgAddress.DATA[i], old[i]) << i;
    EXPECT_EQ(gModController, 2);
}

TEST_F(Selection, NegativeOrTooLargeIndexChangesOnlyTheIndex)
{
    putModule(0, 3, 5, 2, "5 OK");
    Modul_Select_Found(0);
    // Taken after a valid selection, so the byte comparison shows that index -1 left the message
    // as row 0 had set it.
    const CAN_Message before = gMsgAddress;
    Modul_Select_Found(-1);
    EXPECT_EQ(gModSelected, -1);
    EXPECT_EQ(gModSelectFlag, 1);
    EXPECT_EQ(gModController, 3);
    EXPECT_EQ(memcmp(&before, &gMsgAddress, sizeof before), 0);
    Modul_Select_Found(271);
    EXPECT_EQ(gModSelected, 271);
    EXPECT_EQ(gModController, 3);
    EXPECT_EQ(HCS12_Selected(), 3);
}

struct FamilyCase {
    int typeByte;
    const char* line;
    int family;
};
void PrintTo(const FamilyCase& c, std::ostream* os)
{
    *os << "type byte " << c.typeByte << ", line \"" << c.line << "\" -> family " << c.family;
}

class FamilyOf : public Selection, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(FamilyOf, TypeByteFirstThenListText)
{
    const FamilyCase c = GetParam();
    gFlasherVisible = 1;
    putModule(0, 3, 1, c.typeByte, c.line);
    gModSelected = 0;
    EXPECT_EQ(HCS12_Selected(), c.family);
    EXPECT_EQ(gModController, c.family);
}

// Type bytes 1, 2 and 3 give families 2, 3 and 6; with 0 the list text decides. In "1 SW:1234 xx
// HCS12 yy : zz", counted from 1, " SW:" is at 2, so the search starts at 10 and meets HCS12 at
// 14, before the " : " at 22: family 3. The index in the test name keeps names unique where type
// bytes repeat.
INSTANTIATE_TEST_SUITE_P(
    Cases, FamilyOf,
    ::testing::Values(FamilyCase{2, "1 OK :  HCS08 thing", 3}, FamilyCase{3, "1 OK", 6},
                      FamilyCase{1, "1 OK :  HCS12", 2}, FamilyCase{254, "x", 2},
                      FamilyCase{255, "1 OK :  Desc : Name : V1", 2},
                      // " SW:" + 8 is the search start; the name must lie before the next " : ".
                      FamilyCase{0, "1 SW:1234 xx HCS12 yy : zz", 3},
                      FamilyCase{0, "1 SW:1234 xx yy : HCS12", 2},
                      FamilyCase{255, "abc HCS12_Selected", 3},
                      FamilyCase{0, "1 SW:1234 Broddal : x", 3},
                      FamilyCase{0, "1 SW:1234 a CAN Controller ZOLM : x", 3},
                      // Without " SW:" the search starts at position 8.
                      FamilyCase{0, "123456 HCS12 : x", 2}, FamilyCase{0, "1234567 x HCS12 : x", 3}),
    [](const auto& info) { return "Type" + std::to_string(info.param.typeByte) + "Case" + std::to_string(info.index); });

TEST_F(Selection, WithTheWindowClosedTheFirstModuleTextDecides)
{
    putModule(0, 3, 1, 0, "1 SW:1234 a HCS12 : x");
    putModule(1, 3, 2, 0, "2 OK");
    gModSelected = 1;
    // Row 1 is selected, yet a closed window makes row 0 decide, whose HCS12 gives 3. With the
    // window open, row 1 counts and its plain text gives 2.
    gFlasherVisible = 0;
    EXPECT_EQ(HCS12_Selected(), 3);
    gFlasherVisible = 1;
    EXPECT_EQ(HCS12_Selected(), 2);
}

TEST_F(Selection, ScanSelectFirstOnlyWithTheWindow)
{
    int calls = 0;
    kiv::automaton::automatonPort().selectFirstListLine = [&] { ++calls; return true; };
    Scan_Select_First();
    EXPECT_EQ(calls, 0);
    gFlasherVisible = 1;
    Scan_Select_First();
    EXPECT_EQ(calls, 1);
}

TEST_F(Selection, SetIdsAndScanStartsAScanAndAsksTheParameterWindowToRead)
{
    gCanState = 5;
    gCanStep = 7;
    gModSelectedLine = "old";
    std::vector<kiv::selection::SelectionEvent> heard;
    const int key = kiv::selection::addSelectionListener([&](kiv::selection::SelectionEvent e) { heard.push_back(e); });
    SetBootloaderIDs_Scan(0x7E0, 0, 0);
    kiv::selection::removeSelectionListener(key);
    EXPECT_EQ(gCanState, 1);
    EXPECT_EQ(gCanStep, 0);
    EXPECT_EQ(gModSelectedLine, "");
    EXPECT_EQ(heard, std::vector<kiv::selection::SelectionEvent>{kiv::selection::SelectionEvent::ScanStart});
    EXPECT_EQ(gBlIdBase, 0x7E0);
    EXPECT_EQ(gBlMsgType, 0);
    EXPECT_EQ(gMsgScan.ID, gBlIdCmdTx);
}

TEST_F(Selection, DigitBoxesRoundTripExtended)
{
    BlIdControls c;
    int32_t type = 2, nibble = 0;
    BL_ID_To_Controls(c, "1FFFFFF0", type, nibble);
    // Box 0 holds the lowest digit, so the text appears reversed, and the X stands in the box of
    // the counting nibble. Reading back turns the X into 0 again.
    EXPECT_EQ(c.digits, QStringList({"X", "F", "F", "F", "F", "F", "F", "1"}));
    EXPECT_TRUE(c.format[1]);
    EXPECT_FALSE(c.format[0]);
    QString text;
    int32_t t2 = 0, n2 = 5;
    ASSERT_EQ(BL_ID_From_Controls(c, text, t2, n2), 0);
    EXPECT_EQ(text, "1FFFFFF0");
    EXPECT_EQ(t2, 2);
    EXPECT_EQ(n2, 0);
    EXPECT_EQ(c.digits[0], "X");
}

TEST_F(Selection, DigitBoxesStandardAndNibbleLimit)
{
    BlIdControls c;
    int32_t type = 0, nibble = 9;
    BL_ID_To_Controls(c, "7E0", type, nibble);
    // A three-digit id has nibbles 0 to 2, so 9 is cut to 2 and the X covers the 7.
    EXPECT_EQ(nibble, 2);
    EXPECT_EQ(c.digits.mid(0, 3), QStringList({"0", "E", "X"}));
    EXPECT_TRUE(c.format[0]);

    c.digits[0] = "X";
    c.digits[1] = "E";
    c.digits[2] = "7";
    QString text;
    int32_t t = 2, n = 0;
    ASSERT_EQ(BL_ID_From_Controls(c, text, t, n), 0);
    EXPECT_EQ(text, "7E0");
    EXPECT_EQ(t, 0);
    EXPECT_EQ(n, 0);
}

TEST_F(Selection, DigitBoxesLowerCaseAndTwoMarks)
{
    BlIdControls c;
    c.format = {false, true};
    c.digits = QStringList({"1", "2", "x", "4", "X", "6", "7", "8"});
    QString text;
    int32_t t = 0, n = 0;
    ASSERT_EQ(BL_ID_From_Controls(c, text, t, n), 0);
    // The lowest marked box wins, here box 2. The second mark in box 4 is replaced by 0, and both
    // count as 0 in the text.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(text, "87604021");
    EXPECT_EQ(c.digits[2], "X");
    EXPECT_EQ(c.digits[4], "0");
}

TEST_F(Selection, DigitBoxesWithoutMarkAreRefused)
{
    BlIdControls c;
    c.format = {true, false};
    c.digits = QStringList({"1", "2", "3", "X", "", "", "", ""});   // the X lies outside the three boxes
    QString text = "keep";
    int32_t t = 2, n = 4;
    EXPECT_EQ(BL_ID_From_Controls(c, text, t, n), 6);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(n, 4);
    // The type is already written when the missing mark is noticed; text and nibble keep their old
    // values.
    EXPECT_EQ(t, 0);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].text, LNG_Get_Text(2539));
}

} // namespace
