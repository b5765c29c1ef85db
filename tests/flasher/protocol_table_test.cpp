// Message building, bootloader identifiers and the command table of both generations.
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/module_wire.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/settings/settings_flasher.h"

#include <gtest/gtest.h>
#include <cstring>
#include <set>

namespace {

// Checks how CAN_Msg_Build fills a message record, how SetBootloaderIDs derives the identifiers
// from a base, and which command records that call rebuilds for each generation. The identifiers,
// the records and the generation switch gFlasherOld are globals, so the fixture resets them before
// and after each test. A test sets gFlasherOld first where it needs the old generation, then calls
// SetBootloaderIDs, then reads the records. The tests also pin what must stay unchanged: bytes
// past the length, and the whole state after a refused call.
class CommandTable : public ::testing::Test {
protected:
    void SetUp() override { kiv::protocol::resetProtocolGlobals(); }
    void TearDown() override { kiv::protocol::resetProtocolGlobals(); }
};

// Copies just the first LEN bytes, so one comparison checks the length and the content together.
std::vector<int> bytes(const CAN_Message& m)
{
    return std::vector<int>(m.DATA, m.DATA + m.LEN);
}

} // namespace

TEST_F(CommandTable, BuildWithoutDataKeepsAllBytes)
{
    CAN_Message m;
    for (int i = 0; i < 9; ++i)
        m.DATA[i] = uint8_t(0xA0 + i);
    ASSERT_TRUE(CAN_Msg_Build(m, 0x123, 0));
    EXPECT_EQ(m.LEN, 0);
    EXPECT_EQ(m.ID, 0x123);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.DATA[i], 0xA0 + i);
}

TEST_F(CommandTable, BuildTakesAtMostEightValues)
{
    CAN_Message m;
    // The element behind the eight payload bytes gets a marker, which shows that the surplus
    // values 9 and 10 are dropped and not written past the payload.
    m.DATA[8] = 0x77;
    ASSERT_TRUE(CAN_Msg_Build(m, 0x1FFFFFF1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(m.LEN, 8);
    EXPECT_EQ(m.MSGTYPE, 2);
    EXPECT_EQ(bytes(m), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(m.DATA[8], 0x77);
}

TEST_F(CommandTable, BuildRefusesAByteAbove255AndLeavesTheRecord)
{
    CAN_Message m;
    CAN_Msg_Build(m, 0x100, 0, 1, 2);
    // The bad value stands second, behind a valid 3. A builder that stored values while checking
    // them would already have overwritten the first byte, so the values have to be checked before
    // the record is touched.
    EXPECT_FALSE(CAN_Msg_Build(m, 0x200, 2, 3, 256, 4));
    EXPECT_FALSE(CAN_Msg_Build(m, 0x200, 2, -1));
    EXPECT_EQ(m.ID, 0x100);
    EXPECT_EQ(bytes(m), (std::vector<int>{1, 2}));
}

TEST_F(CommandTable, IdentifiersOfBothExamples)
{
    struct Case { int32_t base; int16_t ext; int16_t nibble; int32_t step; int16_t type; };
    // With nibble 1 the step is 0x10, so base 0x600 gives 0x610 for commands and 0x650 for EEPROM
    // data. With nibble 0 the step is 1, and 0x1FFFFFF0 gives 0x1FFFFFF1. The extension flag 1
    // selects message type 2, while 0 and -1 both give 0.
    for (const Case& c : {Case{0x1FFFFFF0, 1, 0, 1, 2}, Case{0x600, 0, 1, 0x10, 0}, Case{0x600, -1, 1, 0x10, 0}}) {
        ASSERT_TRUE(SetBootloaderIDs(c.base, c.ext, c.nibble));
        EXPECT_EQ(gBlIdBase, c.base);
        EXPECT_EQ(gBlIdCmdTx, c.base + c.step);
        EXPECT_EQ(gBlIdAnswerRx, c.base + 2 * c.step);
        EXPECT_EQ(gBlIdFlashAnswerRx, c.base + 2 * c.step);
        EXPECT_EQ(gBlIdFlashDataTx, c.base + 3 * c.step);
        EXPECT_EQ(gBlIdEepromReadRx, c.base + 4 * c.step);
        EXPECT_EQ(gBlIdEepromDataTx, c.base + 5 * c.step);
        EXPECT_EQ(gBlMsgType, c.type);
        EXPECT_EQ(gMsgAddress.ID, c.base + c.step);
        EXPECT_EQ(gMsgAddress.MSGTYPE, c.type);
    }
}

TEST_F(CommandTable, IdentifierOverflowChangesNothing)
{
    ASSERT_TRUE(SetBootloaderIDs(0x600, 0, 1));
    // This base is 15 below the int32_t maximum, so a step of 0x10 already overflows at the first
    // derived identifier. The identifiers and the records must then keep the values of the call
    // before.
    EXPECT_FALSE(SetBootloaderIDs(0x7FFFFFF0, 1, 7));
    EXPECT_EQ(gBlIdBase, 0x600);
    EXPECT_EQ(gBlIdEepromDataTx, 0x650);
    EXPECT_EQ(gMsgScan.ID, 0x610);
}

TEST_F(CommandTable, NewRecordsCarryTheirBytesAndGuards)
{
    SetBootloaderIDs(0x1FFFFFF0, 1, 0);
    using namespace kiv::wire;
    EXPECT_EQ(bytes(gMsgAddress), (std::vector<int>{0x20, 0x10, 1, 2, 3, 4}));
    EXPECT_EQ(bytes(gMsgScan), (std::vector<int>{0, 0}));
    EXPECT_EQ(bytes(gMsgModuleRestart), (std::vector<int>{0x20, 0x00}));
    EXPECT_EQ(bytes(gMsgEraseProgram), (std::vector<int>{0x02, 0x02}));
    EXPECT_EQ(bytes(gMsgEraseLibrary), (std::vector<int>{0x02, 0x01}));
    EXPECT_EQ(bytes(gMsgEepromLock), (std::vector<int>{0x20, 0x02}));
    EXPECT_EQ(bytes(gMsgEepromRead), (std::vector<int>{0x20, 0x03, 0, 0, 0}));
    EXPECT_EQ(gMsgEepromData.ID, 0x1FFFFFF5);
    EXPECT_EQ(gMsgEepromData.LEN, 8);
    // The fixed identifiers go out as extended frames too.
    EXPECT_EQ(gMsgRelease.ID, 0x7EE);
    EXPECT_EQ(gMsgRelease.MSGTYPE, 2);
    EXPECT_EQ(gMsgIdentify.ID, 0x7F0);
    EXPECT_EQ(gMsgIdentify.MSGTYPE, 2);

    struct G { const CAN_Message* m; uint8_t cmd; uint8_t sub; const uint8_t* guard; int n; };
    const G guarded[] = {
        {&gMsgUserStop, 0x40, 0x22, kGuardUserStop, 6}, {&gMsgUserStart, 0x50, 0x22, kGuardUserStart, 6},
        {&gMsgKivStop, 0x60, 0x22, kGuardKivStop, 6}, {&gMsgKivStart, 0x70, 0x22, kGuardKivStart, 6},
        {&gMsgSecurityUnlock, 0x55, 0x33, kGuardUnlock, 6}, {&gMsgEepromOpen, 0x20, 0x01, kGuardOpenDefault, 3},
        {&gMsgEepromOpen100, 0x20, 0x11, kGuardOpen100, 3}, {&gMsgEepromOpen2, 0x20, 0x04, kGuardOpen2, 3},
        {&gMsgEepromOpen3, 0x20, 0x08, kGuardOpen3, 3},
    };
    // Sets drop duplicates, so two commands sharing a guard would make a set smaller than the
    // number of table rows behind it.
    std::set<std::vector<int>> six, three;
    for (const G& g : guarded) {
        EXPECT_EQ(g.m->ID, 0x1FFFFFF1);
        EXPECT_EQ(g.m->LEN, 2 + g.n);
        EXPECT_EQ(g.m->DATA[0], g.cmd);
        EXPECT_EQ(g.m->DATA[1], g.sub);
        std::vector<int> guard(g.m->DATA + 2, g.m->DATA + 2 + g.n);
        EXPECT_EQ(guard, std::vector<int>(g.guard, g.guard + g.n));
        (g.n == 6 ? six : three).insert(guard);
    }
    EXPECT_EQ(six.size(), 5u);
    EXPECT_EQ(three.size(), 4u);
}

TEST_F(CommandTable, AddressRebuildLeavesBytesSixAndSeven)
{
    // The rebuilt record is six bytes long, and the rebuild must not clear the two bytes behind
    // them.
    gMsgAddress.DATA[6] = 0x66;
    gMsgAddress.DATA[7] = 0x77;
    SetBootloaderIDs(0x1FFFFFF0, 1, 0);
    EXPECT_EQ(gMsgAddress.DATA[6], 0x66);
    EXPECT_EQ(gMsgAddress.DATA[7], 0x77);
}

TEST_F(CommandTable, OldBuildKeepsTheNewOnlyRecords)
{
    SetBootloaderIDs(0x1FFFFFF0, 1, 0);
    // Copies are taken before the switch, so the comparison covers identifier, type, length and
    // the bytes past the length.
    const CAN_Message userStop = gMsgUserStop;
    const CAN_Message open100 = gMsgEepromOpen100;
    gFlasherOld = 1;
    SetBootloaderIDs(0x1FFFFFF0, 1, 0);
    EXPECT_EQ(memcmp(&userStop, &gMsgUserStop, sizeof userStop), 0);
    EXPECT_EQ(memcmp(&open100, &gMsgEepromOpen100, sizeof open100), 0);
    EXPECT_EQ(gMsgScan.ID, 0x7EA);
    EXPECT_EQ(gMsgScan.LEN, 0);
    EXPECT_EQ(gMsgScan.MSGTYPE, 0);
    EXPECT_EQ(gMsgAddress.ID, 0x7EC);
    EXPECT_EQ(bytes(gMsgAddress), (std::vector<int>{0x31, 0x32, 0x33, 0x34, 0x35}));
    EXPECT_EQ(gMsgModuleRestart.ID, 0x7F8);
    EXPECT_EQ(bytes(gMsgModuleRestart), (std::vector<int>{0x01, 0x00}));
    EXPECT_EQ(gMsgEepromData.ID, 0x7E8);
    EXPECT_EQ(gMsgEepromRead.ID, 0x7F0);
    EXPECT_EQ(gMsgEepromOpen.ID, 0x7F0);
    EXPECT_EQ(gMsgRelease.MSGTYPE, 0);
    // Back to NEW rebuilds everything.
    gFlasherOld = 0;
    // The base differs from the first call, so 0x610 can only come from a rebuild and not from
    // records left over.
    SetBootloaderIDs(0x600, 0, 1);
    EXPECT_EQ(gMsgUserStop.ID, 0x610);
    EXPECT_EQ(gMsgEepromOpen100.ID, 0x610);
    EXPECT_EQ(gMsgScan.LEN, 2);
}
