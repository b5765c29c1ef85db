// Shared variables of the CAN automaton and the bus scan: the scan arrays, the selection
// counters, the boot-up start mode and the buffers one module's EEPROM data are read into.
// gCanState, gCanStep, gModCount, gCanTraceActive and gFlasherVisible are protocol
// variables (flasher/protocol/protocol_globals.h).
#pragma once

#include "flasher/protocol/protocol_globals.h"

#include <QString>
#include <array>
#include <cstdint>

inline constexpr int kScanMax = 271;          // scan array entries, index 0..270
inline constexpr int kScanBytes = 9;          // answer bytes kept per module

// Scan results, index 0..270; entries past the count keep stale data.
extern std::array<std::array<int16_t, kScanBytes>, kScanMax> gScanBytes;
extern std::array<QString, kScanMax> gScanIdText;
extern std::array<QString, kScanMax> gScanBezeichnung;
extern std::array<QString, kScanMax> gScanModulname;
extern std::array<QString, kScanMax> gScanSwVersion;
extern std::array<int16_t, kScanMax> gScanMcuType;
extern std::array<QString, kScanMax> gScanLine;

// Index of the selected module (negative none); while a scan runs, the modules entered.
extern int16_t gModSelected;
// 1 once a module has been selected.
extern int16_t gModSelectFlag;
// 1 when a remote frame arrived on the base identifier since the scan started.
extern int16_t gScanRemoteSeen;
// Boot-up start mode of the system window, and its learned address.
extern int16_t gBootupStartMode;
extern int16_t gBootupAddressLearned;
// The system window's slow check box: listen 800 ms instead of 200 ms.
extern int16_t gScanSlow;

// One module's EEPROM data as read (blank-padded).
extern QString gModBezeichnung;   // 20
extern QString gModModulname;     // 30
extern QString gModSwVersion;     // 20
extern uint8_t gModMcuType;
extern int16_t gModHwBootloader;
extern uint8_t gModResetCounter;
extern uint8_t gModCopCounter;

namespace kiv::automaton {
// Every variable above back to its start value (tests).
void resetAutomatonGlobals();
}
