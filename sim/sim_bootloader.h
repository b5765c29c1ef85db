// The simulated module's bootloader: erase with progress answers, the download block
// parser, the record and address checks, and the flash image it writes.
#pragma once

#include "sim/sim_config.h"

#include <cstdint>
#include <map>
#include <vector>

namespace kiv::sim {

// What a test can make the bootloader do besides flashing correctly.
struct BootloaderOptions {
    int eraseSectors = 8;          // progress answers before the final one
    int eraseSectorMs = 2;         // time per sector
    uint8_t eraseStatus = 0;       // status of the final erase answer (29h: no programming voltage)
    bool eraseSilent = false;      // the erase is never answered
    bool silentAfterError = false; // after an error answer no frame is acknowledged any more
    int stopAckAfterFrames = -1;   // >= 0: frames acknowledged before the bootloader falls silent
    uint8_t lateEraseStatus = 0;   // non-zero: the erase fails late, after the first data block was
                                   // taken: one more final erase answer with this status follows
                                   // that block's answer, and the flash counts as not erased
};

// One answer of the bootloader: its bytes, sent delayMs after the frame that caused it.
struct BootloaderAnswer {
    uint8_t bytes[8] = {};
    int len = 0;
    uint64_t delayMs = 0;
    bool erase = false;            // an erase answer (else a flash frame answer)
};

// Block answers: DLC 2 "00 00" ok, "b0 00" kind 2 (4 record checksum, 1 no start character),
// DLC 3 "00 code 00" kind 3 with a module error code.
inline constexpr uint8_t kBlErrNoStart = 1;
inline constexpr uint8_t kBlErrCrc = 4;
inline constexpr uint8_t kBlErrCount = 3;    // HCS12X block count differs (module code ERR_VALUE)
inline constexpr uint8_t kBlErrBusy = 8;     // data while the erase runs (ERR_BUSY)
inline constexpr uint32_t kLibraryFirst = 0xE000;   // library sector
inline constexpr uint32_t kLibraryLast = 0xEFFF;

class SimBootloader {
public:
    SimBootloader(Family family, std::map<uint32_t, uint8_t>& flash) : m_family(family), m_flash(flash) {}

    BootloaderOptions& options() { return m_options; }
    const BootloaderOptions& options() const { return m_options; }

    // Erase of the program flash; the answers carry their delays. Leaves the flash erased.
    std::vector<BootloaderAnswer> erase(uint64_t nowMs);
    // Erase of the library sector (0E000h-0EFFFh): the same answers; the program flash
    // stays as it is and is not opened for writing.
    std::vector<BootloaderAnswer> eraseLibrary(uint64_t nowMs);
    // The one final erase answer of an erase the module refuses (status = module code).
    static BootloaderAnswer eraseRefused(uint8_t code);
    // The answer to a block frame the module refuses (kind 3 with the module code).
    static BootloaderAnswer frameRefused(uint8_t code) { return kind3(code); }
    // One frame of block data. blVersion decides whether 1080h-13FFh may be written.
    std::vector<BootloaderAnswer> dataFrame(const uint8_t* data, int len, uint16_t blVersion,
                                            uint64_t nowMs);
    // True once after the end block was taken (the module then starts its application).
    bool takeFinished();
    // Power loss: the block in progress is lost; the flash keeps what was written.
    void powerLost();

    // Counters tests read.
    int framesSeen() const { return m_frames; }
    bool erased() const { return m_erased; }

    // Whether [first, last] lies in the family's flash windows for that record type
    // (1, 2, 3 address bytes as S1, S2, S3).
    static bool inWindows(Family family, int recordType, uint32_t first, uint32_t last);

private:
    // 0 ok, else the answer to send for the completed block.
    BootloaderAnswer block(uint16_t blVersion);
    BootloaderAnswer endBlock(const uint8_t* data, int len);
    std::vector<BootloaderAnswer> eraseAnswers(uint64_t nowMs, uint8_t status);
    static BootloaderAnswer ok();
    static BootloaderAnswer kind2(uint8_t code);
    static BootloaderAnswer kind3(uint8_t code);

    Family m_family;
    std::map<uint32_t, uint8_t>& m_flash;
    BootloaderOptions m_options;
    std::vector<uint8_t> m_buf;     // the block being received
    size_t m_expected = 0;          // its length from the count byte
    bool m_erased = false;
    uint64_t m_busyUntil = 0;
    bool m_countSeen = false;
    bool m_failed = false;          // an error answer was sent
    bool m_finished = false;
    bool m_lateSent = false;        // the late erase answer went out
    int m_blocks = 0;               // blocks taken since the erase (count record included)
    int m_frames = 0;
};

} // namespace kiv::sim
