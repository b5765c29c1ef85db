#include "flasher/protocol/protocol_globals.h"

#include <initializer_list>

int32_t gBlIdBase = 0;
int32_t gBlIdCmdTx = 0;
int32_t gBlIdAnswerRx = 0;
int32_t gBlIdFlashAnswerRx = 0;
int32_t gBlIdFlashDataTx = 0;
int32_t gBlIdEepromReadRx = 0;
int32_t gBlIdEepromDataTx = 0;
int16_t gFlasherOld = 0;

CAN_Message gMsgAddress;
CAN_Message gMsgRelease;
CAN_Message gMsgIdentify;
CAN_Message gMsgScan;
CAN_Message gMsgEraseLibrary;
CAN_Message gMsgEraseProgram;
CAN_Message gMsgModuleRestart;
CAN_Message gMsgKivStart;
CAN_Message gMsgKivStop;
CAN_Message gMsgUserStart;
CAN_Message gMsgUserStop;
CAN_Message gMsgSecurityUnlock;
CAN_Message gMsgEepromOpen;
CAN_Message gMsgEepromOpen100;
CAN_Message gMsgEepromOpen2;
CAN_Message gMsgEepromOpen3;
CAN_Message gMsgEepromLock;
CAN_Message gMsgEepromData;
CAN_Message gMsgEepromRead;

int16_t gEepromArea = 0;
int16_t gCanTraceActive = 0;
int32_t gTraceTxCount = 0;
int32_t gTraceRxCount = 0;
int16_t gCanState = 0;
int16_t gCanStep = 0;
int16_t gModCount = 0;
int16_t gFlasherVisible = 0;

namespace kiv::protocol {

void resetProtocolGlobals()
{
    gBlIdBase = gBlIdCmdTx = gBlIdAnswerRx = gBlIdFlashAnswerRx = 0;
    gBlIdFlashDataTx = gBlIdEepromReadRx = gBlIdEepromDataTx = 0;
    gFlasherOld = 0;
    for (CAN_Message* m : {&gMsgAddress, &gMsgRelease, &gMsgIdentify, &gMsgScan, &gMsgEraseLibrary,
                           &gMsgEraseProgram, &gMsgModuleRestart, &gMsgKivStart, &gMsgKivStop,
                           &gMsgUserStart, &gMsgUserStop, &gMsgSecurityUnlock, &gMsgEepromOpen,
                           &gMsgEepromOpen100, &gMsgEepromOpen2, &gMsgEepromOpen3, &gMsgEepromLock,
                           &gMsgEepromData, &gMsgEepromRead})
        *m = CAN_Message{};
    gEepromArea = 0;
    gCanTraceActive = 0;
    gTraceTxCount = gTraceRxCount = 0;
    gCanState = gCanStep = 0;
    gModCount = 0;
    gFlasherVisible = 0;
}

} // namespace kiv::protocol
