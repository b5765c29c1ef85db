/*
 * Plays the bootloader side of a download: an erase opens the flash, data frames are joined into
 * blocks and checked, and an end block closes the flash again. An erase resets the download state
 * and sets a busy time, and m_erased then decides whether blocks with data are accepted.
 * dataFrame() answers every frame it does not meet with silence, passing completed blocks to
 * block() and end blocks to endBlock(). Time comes from the caller, and answers carry delays
 * instead of being sent here. The flash image is a reference to the caller's map, which must
 * outlive this object.
 */
#include "sim/sim_bootloader.h"

#include "flasher/protocol/module_wire.h"

#include <algorithm>

namespace kiv::sim {

namespace {

bool within(uint32_t first, uint32_t last, uint32_t lo, uint32_t hi)
{
    return first >= lo && last <= hi && first <= last;
}

bool isHcs12Family(Family f)
{
    return f == Family::HCS12 || f == Family::HCS12XEQ || f == Family::HCS12XEG;
}

} // namespace

bool SimBootloader::inWindows(Family family, int recordType, uint32_t first, uint32_t last)
{
    switch (family) {
    case Family::HCS08:
        return recordType == 1
               && (within(first, last, 0x1080, 0x13FF) || within(first, last, 0x1900, 0xBDFF));
    case Family::HCS08DZ128:
        if (recordType == 1)
            return within(first, last, 0x2180, 0x3BFF) || within(first, last, 0x4000, 0xA17F)
                   || within(first, last, 0xBC00, 0xBFFF);
        if (recordType == 2) {
            // The upper half of the address is the page and the lower half the place in the
            // 8000h-BFFFh window, so 058000h is the start of page 5. A block may not run from one
            // page into the next.
            const uint32_t page = first >> 16;
            if (page != (last >> 16) || !(page == 0 || (page >= 4 && page <= 7)))
                return false;
            return within(first & 0xFFFF, last & 0xFFFF, 0x8000, 0xBFFF);
        }
        return false;
    case Family::HCS12:
        return recordType >= 1 && recordType <= 3
               && (within(first, last, 0x4020, 0x7FFF) || within(first, last, 0xC08000, 0xFCBFFF));
    default:
        return false;
    }
}

BootloaderAnswer SimBootloader::ok()
{
    BootloaderAnswer a;
    a.len = 2;
    return a;
}

BootloaderAnswer SimBootloader::kind2(uint8_t code)
{
    BootloaderAnswer a;
    a.len = 2;
    a.bytes[0] = code;
    return a;
}

BootloaderAnswer SimBootloader::kind3(uint8_t code)
{
    BootloaderAnswer a;
    a.len = 3;
    a.bytes[1] = code;
    return a;
}

std::vector<BootloaderAnswer> SimBootloader::erase(uint64_t nowMs)
{
    m_flash.clear();
    m_erased = m_options.eraseStatus == 0;
    return eraseAnswers(nowMs, m_options.eraseStatus);
}

std::vector<BootloaderAnswer> SimBootloader::eraseLibrary(uint64_t nowMs)
{
    // lower_bound and upper_bound together cover both end addresses of the sector.
    if (m_options.eraseStatus == 0)
        m_flash.erase(m_flash.lower_bound(kLibraryFirst), m_flash.upper_bound(kLibraryLast));
    // Blocks with data are refused after this until a full erase succeeds.
    m_erased = false;
    return eraseAnswers(nowMs, m_options.eraseStatus);
}

BootloaderAnswer SimBootloader::eraseRefused(uint8_t code)
{
    BootloaderAnswer a;
    a.erase = true;
    a.bytes[0] = code;
    a.bytes[3] = 1;
    a.len = 4;
    return a;
}

std::vector<BootloaderAnswer> SimBootloader::eraseAnswers(uint64_t nowMs, uint8_t status)
{
    m_buf.clear();
    m_expected = 0;
    m_blocks = 0;
    m_countSeen = false;
    m_failed = false;
    m_finished = false;
    m_lateSent = false;
    const int n = std::max(0, m_options.eraseSectors);
    const uint64_t step = uint64_t(std::max(0, m_options.eraseSectorMs));
    // One step for each sector and one for the final answer: 8 sectors of 2 ms give progress at 2
    // to 16 ms, the final answer at 18 ms, and busy errors for data before then. This is set even
    // when the erase stays silent.
    m_busyUntil = nowMs + step * uint64_t(n + 1);
    std::vector<BootloaderAnswer> out;
    if (m_options.eraseSilent)
        return out;
    // These families send progress answers of 6 bytes; the final answer has 4 for every family.
    const bool wide = isHcs12Family(m_family) || m_family == Family::HCS08DZ128;
    for (int i = 0; i < n; ++i) {
        BootloaderAnswer a;
        a.erase = true;
        a.bytes[1] = uint8_t(i + 1);
        a.bytes[2] = uint8_t(n);
        a.len = 4;
        if (wide) {
            a.bytes[4] = 1;
            a.bytes[5] = 1;
            a.len = 6;
        }
        a.delayMs = step * uint64_t(i + 1);
        out.push_back(a);
    }
    BootloaderAnswer fin;
    fin.erase = true;
    fin.bytes[0] = status;
    fin.bytes[1] = uint8_t(n);
    fin.bytes[2] = uint8_t(n);
    // Byte 3 tells the final answer from progress, where it stays 0.
    fin.bytes[3] = 1;
    fin.len = 4;
    fin.delayMs = step * uint64_t(n + 1);
    out.push_back(fin);
    return out;
}

std::vector<BootloaderAnswer> SimBootloader::dataFrame(const uint8_t* data, int len, uint16_t blVersion,
                                                       uint64_t nowMs)
{
    // An erase does not reset this count, so stopAckAfterFrames applies to all frames since
    // construction. With 3, the fourth frame is neither answered nor processed.
    ++m_frames;
    if (m_options.stopAckAfterFrames >= 0 && m_frames > m_options.stopAckAfterFrames)
        return {};
    if (m_failed && m_options.silentAfterError)
        return {};
    BootloaderAnswer a = ok();
    if (nowMs < m_busyUntil) {
        a = kind3(kBlErrBusy);
    } else if (m_buf.empty() && (len < 1 || data[0] != 'S')) {
        a = kind2(kBlErrNoStart);
    } else if (m_buf.empty() && len >= 2 && data[1] >= '7' && data[1] <= '9') {
        a = endBlock(data, len);
    } else {
        m_buf.insert(m_buf.end(), data, data + len);
        // The count byte is binary and covers all that follows it. A count of 13h makes a block of
        // 22 bytes, which arrives as frames of 8, 8 and 6. A frame that runs past the block's end
        // fails the whole block.
        if (m_expected == 0 && m_buf.size() >= 3)
            m_expected = 3 + size_t(m_buf[2]);
        if (m_expected != 0 && m_buf.size() >= m_expected) {
            a = m_buf.size() == m_expected ? block(blVersion) : kind2(kBlErrCrc);
            m_buf.clear();
            m_expected = 0;
        }
    }
    // Both tests are needed, because a kind 3 error also has 0 in its first byte and differs from
    // ok by its length.
    if (a.len != 2 || a.bytes[0] != 0)
        m_failed = true;
    if (m_options.lateEraseStatus != 0 && !m_lateSent && m_blocks == 1 && !m_failed && m_erased) {
        m_lateSent = true;
        m_erased = false;
        BootloaderAnswer late = eraseRefused(m_options.lateEraseStatus);
        return {a, late};
    }
    return {a};
}

BootloaderAnswer SimBootloader::block(uint16_t blVersion)
{
    const std::vector<uint8_t>& b = m_buf;
    const int type = b[1] - '0';
    if (type < 1 || type > 3)
        return kind3(kiv::wire::kErrRange);
    const int addrBytes = type + 1;
    const int count = b[2];
    int sum = 0;
    for (size_t i = 2; i + 1 < b.size(); ++i)
        sum += b[i];
    // Count, address, data and checksum must add up to FFh in the low byte: 04 10 80 01 gives 95h,
    // so the checksum is 6Ah.
    if (((sum + b.back()) & 0xFF) != 0xFF)
        return kind2(kBlErrCrc);
    // The count includes address and checksum, so an S1 block with count 19 holds 16 data bytes. A
    // negative result must be refused before the address is read, as the block would be too short
    // to hold it.
    const int dataLen = count - addrBytes - 1;
    if (dataLen < 0)
        return kind3(kiv::wire::kErrValue);
    uint32_t address = 0;
    for (int i = 0; i < addrBytes; ++i)
        address = (address << 8) | b[3 + size_t(i)];
    const uint8_t* payload = b.data() + 3 + addrBytes;
    // HCS12X: the count record stands just before the end block and counts every block
    // (itself and the end block included); nothing but the end block may follow it.
    if (m_family == Family::HCS12 && m_countSeen)
        return kind3(kBlErrCount);
    if (m_family == Family::HCS12 && type == 1 && address == 0x4000 && dataLen == 6) {
        const int n = (payload[0] << 8) | payload[1];
        // After 10 blocks the record must say 12. It is only counted, not written to the flash.
        if (n != m_blocks + 2)
            return kind3(kBlErrCount);
        m_countSeen = true;
        ++m_blocks;
        return ok();
    }
    if (!m_erased)
        return kind3(kiv::wire::kErrProtect);
    if (dataLen == 0) {
        ++m_blocks;
        return ok();
    }
    const uint32_t last = address + uint32_t(dataLen) - 1;
    if (!inWindows(m_family, type, address, last))
        return kind3(kiv::wire::kErrRange);
    if (m_family == Family::HCS08 && blVersion < 62 && address <= 0x13FF && last >= 0x1080)
        return kind3(kiv::wire::kErrProtect);
    // All addresses are checked before the first is written, so a refused block leaves the image
    // unchanged. A byte can be written once per erase.
    for (uint32_t a = address; a <= last; ++a)
        if (m_flash.count(a))
            return kind3(kiv::wire::kErrProtect);
    for (int i = 0; i < dataLen; ++i)
        m_flash[address + uint32_t(i)] = payload[i];
    ++m_blocks;
    return ok();
}

BootloaderAnswer SimBootloader::endBlock(const uint8_t* data, int len)
{
    if (!m_erased)
        return kind3(kiv::wire::kErrProtect);
    if (m_family == Family::HCS12) {
        if (!m_countSeen)
            return kind3(kBlErrCount);
        // The file's own S8 or S9 record, count to checksum, in one frame.
        const int type = data[1] - '0';
        // S8 has 3 address bytes and S9 has 2, each plus a checksum, so the count must be 4 or 3
        // and the frame 7 or 6 bytes long.
        if ((type != 8 && type != 9) || len < 3 || data[2] != 11 - type + 1 || len != 3 + data[2])
            return kind3(kiv::wire::kErrValue);
        int sum = 0;
        for (int i = 2; i < len; ++i)
            sum += data[i];
        if ((sum & 0xFF) != 0xFF)
            return kind2(kBlErrCrc);
    }
    m_erased = false;
    m_finished = true;
    return ok();
}

bool SimBootloader::takeFinished()
{
    // Reading clears the flag, so one download reports its end to one caller.
    const bool f = m_finished;
    m_finished = false;
    return f;
}

void SimBootloader::powerLost()
{
    // The block counters stay as they are until the next erase resets them; blocks with data are
    // refused before that.
    m_buf.clear();
    m_expected = 0;
    m_erased = false;
    m_busyUntil = 0;
    m_finished = false;
}

} // namespace kiv::sim
