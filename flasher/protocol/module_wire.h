// What program and module agree on beyond the identifiers: the guard bytes the module
// checks before it obeys, and the shapes of the answers it sends.
#pragma once

#include <cstdint>

namespace kiv::wire {

// Six guard bytes (DATA 2..7) of the program commands and the security release.
inline constexpr uint8_t kGuardUserStop[6] = {0x4B, 0x49, 0x56, 0x53, 0x54, 0x50};
inline constexpr uint8_t kGuardUserStart[6] = {0x4B, 0x49, 0x56, 0x53, 0x54, 0x41};
inline constexpr uint8_t kGuardKivStop[6] = {0x4B, 0x4F, 0x53, 0x53, 0x54, 0x50};
inline constexpr uint8_t kGuardKivStart[6] = {0x4B, 0x4F, 0x53, 0x53, 0x54, 0x41};
inline constexpr uint8_t kGuardUnlock[6] = {0xA5, 0x5A, 0xC3, 0x3C, 0x96, 0x69};

// Three guard bytes (DATA 2..4) of the EEPROM open frames, one value per area.
inline constexpr uint8_t kGuardOpenDefault[3] = {0xE2, 0x50, 0x01};
inline constexpr uint8_t kGuardOpen100[3] = {0xE2, 0x50, 0x64};
inline constexpr uint8_t kGuardOpen2[3] = {0xE2, 0x50, 0x02};
inline constexpr uint8_t kGuardOpen3[3] = {0xE2, 0x50, 0x03};

// Command bytes (DATA 0) and sub-bytes (DATA 1) of the requests.
inline constexpr uint8_t kCmdBoot = 0x20;        // address, restart, EEPROM open/lock/read
inline constexpr uint8_t kSubRestart = 0x00;
inline constexpr uint8_t kSubOpenDefault = 0x01;
inline constexpr uint8_t kSubLock = 0x02;
inline constexpr uint8_t kSubRead = 0x03;
inline constexpr uint8_t kSubOpen2 = 0x04;
inline constexpr uint8_t kSubOpen3 = 0x08;
inline constexpr uint8_t kSubAddress = 0x10;
inline constexpr uint8_t kSubOpen100 = 0x11;
inline constexpr uint8_t kCmdErase = 0x02;
inline constexpr uint8_t kSubEraseLibrary = 0x01;
inline constexpr uint8_t kSubEraseProgram = 0x02;
inline constexpr uint8_t kCmdUserStop = 0x40;
inline constexpr uint8_t kCmdUserStart = 0x50;
inline constexpr uint8_t kCmdKivStop = 0x60;
inline constexpr uint8_t kCmdKivStart = 0x70;
inline constexpr uint8_t kCmdUnlock = 0x55;
inline constexpr uint8_t kSubProgram = 0x22;
inline constexpr uint8_t kSubUnlock = 0x33;
inline constexpr uint8_t kCmdIdentifyOld = 0x0A;  // OLD identify, and the name answers

// Answers on the answer identifier, all eight bytes long unless noted:
//  address        21 10 a0 a1 a2 a3 00 00
//  restart        21 00 00 .. ; with a baud change 2F FF 00 ..
//  program cmds   cmd+1 22 00 ..
//  EEPROM acks    21 sub ok 00 code 00 00 00   (sub: open sub-byte, lock 02, data 05,
//                                               read refusal 03; ok 0 accepted, 1 refused)
//  flash frame    DLC 2: 00 00 ok, or b0 > 0 error kind 2; DLC 3: 00 code 00 kind 3
// None of the EEPROM acks starts 21 00, 21 10, 2F FF or 30 30, and none is 4 or 6 long,
// so the download automaton never takes one for an address, restart, announcement or
// erase answer.
inline constexpr uint8_t kAnswerOk = 0x21;
inline constexpr uint8_t kAnswerBaudChange0 = 0x2F;
inline constexpr uint8_t kAnswerBaudChange1 = 0xFF;
inline constexpr uint8_t kAckSubData = 0x05;
inline constexpr uint8_t kAckRefused = 0x01;
inline constexpr int kAckLen = 8;
inline constexpr int kAckRefusedIndex = 2;   // DATA(2) = 1: refused
inline constexpr int kAckCodeIndex = 4;      // DATA(4): module error code

// Module error codes used by the module.
inline constexpr uint8_t kErrOk = 0;
inline constexpr uint8_t kErrRange = 2;
inline constexpr uint8_t kErrValue = 3;
inline constexpr uint8_t kErrCrc = 20;
inline constexpr uint8_t kErrProtect = 22;

// Scan answer and start-up message on the base identifier (DLC 8):
//  b0 low nibble 0 scan answer, 1 start-up message; b1 device type; b2..b4 serial, MSB
//  first; b5 stop status; b6 counting-digit position << 2 | extended; b7 bootloader version.
inline constexpr uint8_t kScanAnswer = 0x00;
inline constexpr uint8_t kStartupMessage = 0x01;

// OLD fixed identifiers.
inline constexpr int32_t kOldEepromReadRx = 0x7E7;
inline constexpr int32_t kOldEepromDataTx = 0x7E8;
inline constexpr int32_t kOldScanTx = 0x7EA;
inline constexpr int32_t kOldScanRx = 0x7EB;
inline constexpr int32_t kOldAddressTx = 0x7EC;
inline constexpr int32_t kOldAddressRx = 0x7ED;
inline constexpr int32_t kReleaseTx = 0x7EE;
inline constexpr int32_t kOldReleaseRx = 0x7EF;
inline constexpr int32_t kOldCmdTx = 0x7F0;
inline constexpr int32_t kOldAnswerRx = 0x7F1;
inline constexpr int32_t kOldFlashDataTx = 0x7F2;
inline constexpr int32_t kOldFlashAnswerRx = 0x7F3;
inline constexpr int32_t kOldAnnounceRx = 0x7F7;
inline constexpr int32_t kOldRestartTx = 0x7F8;

// NEW identifiers: base + k * 16^nibble.
enum class IdRole : int { Base = 0, Cmd = 1, Answer = 2, FlashData = 3, EepromRead = 4, EepromData = 5 };
inline constexpr int32_t newId(int32_t base, int nibble, IdRole role)
{
    return base + int32_t(role) * (int32_t(1) << (4 * nibble));
}

} // namespace kiv::wire
