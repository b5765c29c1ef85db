// Shared variables of the module protocol: identifiers, the command table, the active
// generation, the EEPROM area selector, the trace switches and the automaton state that
// the blocking module requests read.
#pragma once

#include "can/can_message.h"
#include <cstdint>

// Derived bootloader identifiers of the NEW generation.
extern int32_t gBlIdBase;
extern int32_t gBlIdCmdTx;
extern int32_t gBlIdAnswerRx;
extern int32_t gBlIdFlashAnswerRx;
extern int32_t gBlIdFlashDataTx;
extern int32_t gBlIdEepromReadRx;
extern int32_t gBlIdEepromDataTx;

// Active generation: 1 OLD, anything else NEW.
extern int16_t gFlasherOld;

// The command table (gCmdTable): one record per module command.
extern CAN_Message gMsgAddress;
extern CAN_Message gMsgRelease;
extern CAN_Message gMsgIdentify;
extern CAN_Message gMsgScan;
extern CAN_Message gMsgEraseLibrary;
extern CAN_Message gMsgEraseProgram;
extern CAN_Message gMsgModuleRestart;
extern CAN_Message gMsgKivStart;
extern CAN_Message gMsgKivStop;
extern CAN_Message gMsgUserStart;
extern CAN_Message gMsgUserStop;
extern CAN_Message gMsgSecurityUnlock;
extern CAN_Message gMsgEepromOpen;
extern CAN_Message gMsgEepromOpen100;
extern CAN_Message gMsgEepromOpen2;
extern CAN_Message gMsgEepromOpen3;
extern CAN_Message gMsgEepromLock;
extern CAN_Message gMsgEepromData;
extern CAN_Message gMsgEepromRead;

// EEPROM area of the next write (100, 2, 3; else default); every write sets it back to 0.
extern int16_t gEepromArea;

// Trace: pane shown, and the counters of traced messages.
extern int16_t gCanTraceActive;
extern int32_t gTraceTxCount;
extern int32_t gTraceRxCount;

// Automaton state read by the module requests: 0 idle, 1 scan, 5 download.
extern int16_t gCanState;
extern int16_t gCanStep;
// Modules found by the last scan.
extern int16_t gModCount;
// 1 while the system window is loaded.
extern int16_t gFlasherVisible;

namespace kiv::protocol {
// Back to program-start values (tests).
void resetProtocolGlobals();
}
