// Shared variables of the CAN automaton and the bus scan: the scan arrays, the selection
// counters, the boot-up start mode and the buffers one module's EEPROM data are read into.
// gCanState, gCanStep, gModCount, gCanTraceActive and gFlasherVisible are protocol
// variables (flasher/protocol/protocol_globals.h).
#pragma once

#include "flasher/protocol/protocol_globals.h"
#include "platform/state/global_list.h"

#include <QString>
#include <array>
#include <cstdint>

inline constexpr int kScanMax = 271;          // scan array entries, index 0..270
inline constexpr int kScanBytes = 9;          // answer bytes kept per module

using ScanBytes = std::array<std::array<int16_t, kScanBytes>, kScanMax>;
using ScanTexts = std::array<QString, kScanMax>;
using ScanNumbers = std::array<int16_t, kScanMax>;

#define KIV_AUTOMATON_GLOBALS(X)                                                                 \
    /* Scan results, index 0..270; entries past the count keep stale data. */                    \
    X(ScanBytes, gScanBytes)                                                                     \
    X(ScanTexts, gScanIdText)                                                                    \
    X(ScanTexts, gScanBezeichnung)                                                               \
    X(ScanTexts, gScanModulname)                                                                 \
    X(ScanTexts, gScanSwVersion)                                                                 \
    X(ScanNumbers, gScanMcuType)                                                                 \
    X(ScanTexts, gScanLine)                                                                      \
    /* Index of the selected module (negative none); while a scan runs, the modules entered. */  \
    X(int16_t, gModSelected, 0)                                                                  \
    /* 1 once a module has been selected. */                                                     \
    X(int16_t, gModSelectFlag, 0)                                                                \
    /* 1 when a remote frame arrived on the base identifier since the scan started. */           \
    X(int16_t, gScanRemoteSeen, 0)                                                               \
    /* Boot-up start mode of the system window, and its learned address. */                      \
    X(int16_t, gBootupStartMode, 0)                                                              \
    X(int16_t, gBootupAddressLearned, 0)                                                         \
    /* The system window's slow check box: listen 800 ms instead of 200 ms. */                   \
    X(int16_t, gScanSlow, 0)                                                                     \
    /* One module's EEPROM data as read (blank-padded to 20, 30 and 20). */                      \
    X(QString, gModBezeichnung)                                                                  \
    X(QString, gModModulname)                                                                    \
    X(QString, gModSwVersion)                                                                    \
    X(uint8_t, gModMcuType, 0)                                                                   \
    X(int16_t, gModHwBootloader, 0)                                                              \
    X(uint8_t, gModResetCounter, 0)                                                              \
    X(uint8_t, gModCopCounter, 0)

KIV_DECLARE_GLOBALS(KIV_AUTOMATON_GLOBALS)

namespace kiv::automaton {
// Every variable above back to its start value (tests).
void resetAutomatonGlobals();
}
