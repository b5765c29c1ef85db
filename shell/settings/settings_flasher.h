// The settings of section Flasher of the settings file.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <cstdint>

constexpr int32_t kFlashCmdWatchdogDefault = 900;

#define KIV_SETTINGS_FLASHER_GLOBALS(X)                                                          \
    X(int32_t, gPeakBaudRate, 0) /* PeakBaudRate: bit-timing code (16 bits, sign-extended) */    \
    X(int32_t, gPeakBaudRateUser, 0) /* PeakBaudRateUser */                                      \
    X(int32_t, gBootloaderID, 0) /* BootloaderID: identifier with the counting digit 0 */        \
    X(int16_t, gBootloaderNibble, 0) /* BootloaderID: digits after the counting digit */         \
    X(int16_t, gBlMsgType, 0) /* BootloaderID / BootloaderIDExt: 0 standard, else extended */    \
    X(QString, gScriptPath) /* ScriptPath */                                                     \
    X(QString, gS19Path) /* S19Path */                                                           \
    X(int16_t, gTraceActive, 0) /* TraceActive */                                                \
    X(int16_t, gCanInterface, 0) /* CanInterface: adapter number 0, 1, 2, 3, 5, 8 */             \
    X(int16_t, gFlasherDefault, 0) /* FlasherDefault */                                          \
    X(int16_t, gSontheimNetnumber, 0) /* SontheimNetnumber */                                    \
    X(int16_t, gVectorChannelIndex, 0) /* VectorChannelIndex */                                  \
    X(QString, gBurnInS19File) /* BurnInS19File */                                               \
    X(QString, gLogDbReference) /* LogDbReference */                                             \
    X(int16_t, gBaudChangeWarningIgnore, 0) /* BaudChangeWarningIgnore */                        \
    X(QString, gTraPath) /* TraPath */                                                           \
    X(int16_t, gFlasherActive, 0) /* FlasherActive */                                            \
    X(int16_t, gFlasherBaudrateFixed, 0) /* FlasherBaudrateFixed */                              \
    /* FlashCmdWatchdog: seconds a command-line flashing run may take before it ends with */     \
    /* exit code 1 (1..86400, default 900; read, never written). */                              \
    X(int32_t, gFlashCmdWatchdog, kFlashCmdWatchdogDefault)

KIV_DECLARE_GLOBALS(KIV_SETTINGS_FLASHER_GLOBALS)
