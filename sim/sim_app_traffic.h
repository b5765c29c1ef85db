// Application traffic of a simulated module: cyclic frames read from a text file, one a line
// ("#" starts a comment):
//
//   ID TYPE DLC PERIOD_MS [BYTE...]
//
// ID hexadecimal, TYPE 0 standard or 1 extended, DLC 0..8, PERIOD_MS the cycle (0: sent only
// by a burst). Each BYTE is a hexadecimal constant, "c" (the frame's send counter, low byte)
// or "r<STEP>" (a ramp: counter x STEP, low byte); missing bytes are 0. The frames are sent
// only while the module runs its application (not stopped, not in the bootloader).
#pragma once

#include "can/can_message.h"
#include "sim/sim_module.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kiv::sim {

struct AppByte {
    enum class Kind { Constant, Counter, Ramp } kind = Kind::Constant;
    int value = 0;   // the constant or the ramp step
};

struct AppFrame {
    int32_t id = 0;
    bool extended = false;
    int dlc = 8;
    int periodMs = 100;
    std::vector<AppByte> bytes;
};

// False with an error text naming the line.
bool parseAppFrames(const QString& text, std::vector<AppFrame>& frames, QString& error);
bool loadAppFrames(const QString& path, std::vector<AppFrame>& frames, QString& error);

class SimAppTraffic {
public:
    explicit SimAppTraffic(std::vector<AppFrame> frames = {});
    bool empty() const { return m_frames.empty(); }
    const std::vector<AppFrame>& frames() const { return m_frames; }

    // Frames due by nowMs for a module that runs (silent: the cycles move on unsent).
    std::vector<Outgoing> takeDue(uint64_t nowMs, bool running, int baud);
    // n frames of identifier id, due now. False when no frame has that identifier.
    bool burst(int32_t id, int n, uint64_t nowMs, int baud);
    bool hasPending() const { return !m_burst.empty(); }
    // Frames put out so far (bursts included).
    uint64_t sent() const { return m_sent; }

private:
    CAN_Message build(size_t index);

    std::vector<AppFrame> m_frames;
    std::vector<uint64_t> m_next;
    std::vector<uint32_t> m_count;
    std::vector<Outgoing> m_burst;
    bool m_started = false;
    uint64_t m_sent = 0;
};

} // namespace kiv::sim
