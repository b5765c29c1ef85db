/*
 * Fills the global CAN message templates the flasher sends and derives the bootloader identifiers
 * they use. SetBootloaderIDs stores the identifiers and the message type in globals and then
 * rebuilds the table, in that order, because the templates hold copies. Build_Command_Table
 * chooses between two sets by gFlasherOld: fixed identifiers with message type 0, or the derived
 * ones with gBlMsgType. It must therefore run again whenever gFlasherOld changes.
 */
#include "flasher/protocol/command_table.h"

#include "flasher/protocol/module_wire.h"
#include "flasher/protocol/protocol_globals.h"
#include "shell/settings/settings_flasher.h"

using namespace kiv::wire;

bool CAN_Msg_Build(CAN_Message& msg, int32_t id, int16_t msgType, std::initializer_list<int> data)
{
    int count = int(data.size());
    if (count > 8)
        count = 8;
    // The first pass only checks, so a bad value cannot leave msg half filled. Values after the
    // eighth are neither checked nor stored.
    int i = 0;
    for (int v : data) {
        if (i++ >= count)
            break;
        if (v < 0 || v > 255)
            return false;
    }
    i = 0;
    for (int v : data) {
        if (i >= count)
            break;
        msg.DATA[i++] = uint8_t(v);
    }
    msg.ID = id;
    msg.MSGTYPE = uint8_t(msgType);
    msg.LEN = uint8_t(count);
    return true;
}

bool SetBootloaderIDs(int32_t baseId, int16_t extFlag, int16_t nibble)
{
    if (nibble < 0 || nibble > 7)
        return false;
    // The nibble selects the hex digit that counts up: base 100h with nibble 1 gives step 10h, so
    // commands use 110h, answers 120h, flash data 130h, EEPROM reads 140h and EEPROM data 150h.
    const int64_t step = int64_t(1) << (4 * nibble);
    // Computed in 64 bits and checked before any global changes. The other identifiers lie between
    // base and top, so testing top covers them: base 70000000h with nibble 7 gives C0000000h and
    // is refused.
    const int64_t top = int64_t(baseId) + 5 * step;
    if (top > INT32_MAX || top < INT32_MIN)
        return false;
    gBlIdBase = baseId;
    gBlIdCmdTx = int32_t(baseId + step);
    gBlIdAnswerRx = int32_t(baseId + 2 * step);
    gBlIdFlashAnswerRx = gBlIdAnswerRx;
    gBlIdFlashDataTx = int32_t(baseId + 3 * step);
    gBlIdEepromReadRx = int32_t(baseId + 4 * step);
    gBlIdEepromDataTx = int32_t(top);
    gBlMsgType = extFlag > 0 ? MSGTYPE_EXTENDED : MSGTYPE_STANDARD;
    Build_Command_Table();
    return true;
}

namespace {

void buildGuarded8(CAN_Message& m, int32_t id, int16_t type, uint8_t cmd, uint8_t sub, const uint8_t (&g)[6])
{
    CAN_Msg_Build(m, id, type, cmd, sub, g[0], g[1], g[2], g[3], g[4], g[5]);
}

void buildOpen(CAN_Message& m, int32_t id, int16_t type, uint8_t sub, const uint8_t (&g)[3])
{
    CAN_Msg_Build(m, id, type, kCmdBoot, sub, g[0], g[1], g[2]);
}

} // namespace

void Build_Command_Table()
{
    // This branch returns early, so the start, stop, unlock and area-specific open messages keep
    // whatever they held before.
    if (gFlasherOld == 1) {
        CAN_Msg_Build(gMsgAddress, kOldAddressTx, 0, 0x31, 0x32, 0x33, 0x34, 0x35);
        CAN_Msg_Build(gMsgRelease, kReleaseTx, 0, 0x00);
        CAN_Msg_Build(gMsgIdentify, kOldCmdTx, 0, kCmdIdentifyOld);
        CAN_Msg_Build(gMsgScan, kOldScanTx, 0);
        CAN_Msg_Build(gMsgEraseLibrary, kOldCmdTx, 0, kCmdErase, kSubEraseLibrary);
        CAN_Msg_Build(gMsgEraseProgram, kOldCmdTx, 0, kCmdErase, kSubEraseProgram);
        CAN_Msg_Build(gMsgModuleRestart, kOldRestartTx, 0, 0x01, 0x00);
        buildOpen(gMsgEepromOpen, kOldCmdTx, 0, kSubOpenDefault, kGuardOpenDefault);
        CAN_Msg_Build(gMsgEepromLock, kOldCmdTx, 0, kCmdBoot, kSubLock);
        CAN_Msg_Build(gMsgEepromData, kOldEepromDataTx, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The zeros are placeholders for address and byte count, which the EEPROM read fills in
        // for each frame.
        CAN_Msg_Build(gMsgEepromRead, kOldCmdTx, 0, kCmdBoot, kSubRead, 0, 0, 0);
        return;
    }
    const int32_t cmd = gBlIdCmdTx;
    const int16_t bl = gBlMsgType;
    CAN_Msg_Build(gMsgAddress, cmd, bl, kCmdBoot, kSubAddress, 0x01, 0x02, 0x03, 0x04);
    CAN_Msg_Build(gMsgRelease, kReleaseTx, bl, 0x00);
    // Release and identify keep their fixed identifiers in this set too; only their message type
    // follows gBlMsgType.
    CAN_Msg_Build(gMsgIdentify, kOldCmdTx, bl, kCmdIdentifyOld);
    CAN_Msg_Build(gMsgScan, cmd, bl, 0x00, 0x00);
    CAN_Msg_Build(gMsgEraseLibrary, cmd, bl, kCmdErase, kSubEraseLibrary);
    CAN_Msg_Build(gMsgEraseProgram, cmd, bl, kCmdErase, kSubEraseProgram);
    CAN_Msg_Build(gMsgModuleRestart, cmd, bl, kCmdBoot, kSubRestart);
    buildGuarded8(gMsgKivStart, cmd, bl, kCmdKivStart, kSubProgram, kGuardKivStart);
    buildGuarded8(gMsgKivStop, cmd, bl, kCmdKivStop, kSubProgram, kGuardKivStop);
    buildGuarded8(gMsgUserStart, cmd, bl, kCmdUserStart, kSubProgram, kGuardUserStart);
    buildGuarded8(gMsgUserStop, cmd, bl, kCmdUserStop, kSubProgram, kGuardUserStop);
    buildGuarded8(gMsgSecurityUnlock, cmd, bl, kCmdUnlock, kSubUnlock, kGuardUnlock);
    buildOpen(gMsgEepromOpen, cmd, bl, kSubOpenDefault, kGuardOpenDefault);
    buildOpen(gMsgEepromOpen100, cmd, bl, kSubOpen100, kGuardOpen100);
    buildOpen(gMsgEepromOpen2, cmd, bl, kSubOpen2, kGuardOpen2);
    buildOpen(gMsgEepromOpen3, cmd, bl, kSubOpen3, kGuardOpen3);
    CAN_Msg_Build(gMsgEepromLock, cmd, bl, kCmdBoot, kSubLock);
    // The one template here on the EEPROM data identifier. The write routine overwrites its bytes
    // and length for each frame.
    CAN_Msg_Build(gMsgEepromData, gBlIdEepromDataTx, bl, 0, 0, 0, 0, 0, 0, 0, 0);
    CAN_Msg_Build(gMsgEepromRead, cmd, bl, kCmdBoot, kSubRead, 0, 0, 0);
}
