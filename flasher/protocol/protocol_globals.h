// Shared variables of the module protocol: identifiers, the command table, the active
// generation, the EEPROM area selector, the trace switches and the automaton state that
// the blocking module requests read. Declaration, definition and reset come from one list.
#pragma once

#include "can/can_message.h"
#include "platform/state/global_list.h"

#include <cstdint>

#define KIV_PROTOCOL_GLOBALS(X)                                                                  \
    /* Derived bootloader identifiers of the NEW generation. */                                  \
    X(int32_t, gBlIdBase, 0)                                                                     \
    X(int32_t, gBlIdCmdTx, 0)                                                                    \
    X(int32_t, gBlIdAnswerRx, 0)                                                                 \
    X(int32_t, gBlIdFlashAnswerRx, 0)                                                            \
    X(int32_t, gBlIdFlashDataTx, 0)                                                              \
    X(int32_t, gBlIdEepromReadRx, 0)                                                             \
    X(int32_t, gBlIdEepromDataTx, 0)                                                             \
    /* Active generation: 1 OLD, anything else NEW. */                                           \
    X(int16_t, gFlasherOld, 0)                                                                   \
    /* The command table (gCmdTable): one record per module command. */                          \
    X(CAN_Message, gMsgAddress)                                                                  \
    X(CAN_Message, gMsgRelease)                                                                  \
    X(CAN_Message, gMsgIdentify)                                                                 \
    X(CAN_Message, gMsgScan)                                                                     \
    X(CAN_Message, gMsgEraseLibrary)                                                             \
    X(CAN_Message, gMsgEraseProgram)                                                             \
    X(CAN_Message, gMsgModuleRestart)                                                            \
    X(CAN_Message, gMsgKivStart)                                                                 \
    X(CAN_Message, gMsgKivStop)                                                                  \
    X(CAN_Message, gMsgUserStart)                                                                \
    X(CAN_Message, gMsgUserStop)                                                                 \
    X(CAN_Message, gMsgSecurityUnlock)                                                           \
    X(CAN_Message, gMsgEepromOpen)                                                               \
    X(CAN_Message, gMsgEepromOpen100)                                                            \
    X(CAN_Message, gMsgEepromOpen2)                                                              \
    X(CAN_Message, gMsgEepromOpen3)                                                              \
    X(CAN_Message, gMsgEepromLock)                                                               \
    X(CAN_Message, gMsgEepromData)                                                               \
    X(CAN_Message, gMsgEepromRead)                                                               \
    /* EEPROM area of the next write (100, 2, 3; else default); every write sets it to 0. */     \
    X(int16_t, gEepromArea, 0)                                                                   \
    /* Trace: pane shown, and the counters of traced messages. */                                \
    X(int16_t, gCanTraceActive, 0)                                                               \
    X(int32_t, gTraceTxCount, 0)                                                                 \
    X(int32_t, gTraceRxCount, 0)                                                                 \
    /* Automaton state read by the module requests: 0 idle, 1 scan, 5 download. */               \
    X(int16_t, gCanState, 0)                                                                     \
    X(int16_t, gCanStep, 0)                                                                      \
    /* Modules found by the last scan. */                                                        \
    X(int16_t, gModCount, 0)                                                                     \
    /* 1 while the system window is loaded. */                                                   \
    X(int16_t, gFlasherVisible, 0)                                                               \
    /* 1 while the factory data window is loaded. */                                             \
    X(int16_t, gModuldatenDBLoaded, 0)

KIV_DECLARE_GLOBALS(KIV_PROTOCOL_GLOBALS)

namespace kiv::protocol {
// Back to program-start values (tests).
void resetProtocolGlobals();
}
