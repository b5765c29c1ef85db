// The adapters' 16-bit bit-timing word (BTR0 high, BTR1 low, SJA1000 at an 8 MHz CAN clock)
// as a SocketCAN bit timing, and the checks and texts of the SocketCAN transport that need
// no kernel.
#pragma once

#include <cstdint>
#include <string>

namespace kiv::can {

// CAN clock of an SJA1000 behind a 16 MHz oscillator, in Hz.
constexpr uint32_t kSja1000Clock = 8000000;
// The fastest rate of a CAN bus, in bit/s.
constexpr uint32_t kMaxCanBitRate = 1000000;

struct SocketCanTiming {
    uint32_t bitrate = 0;      // bit/s
    uint32_t samplePoint = 0;  // tenths of a percent, as the kernel counts it (875 = 87.5 %)
    uint32_t tq = 0;           // time quantum in ns
    uint32_t brp = 0;          // prescaler
    uint32_t propSeg = 0;
    uint32_t phaseSeg1 = 0;
    uint32_t phaseSeg2 = 0;
    uint32_t sjw = 0;
    uint32_t quanta() const { return 1 + propSeg + phaseSeg1 + phaseSeg2; }
};

// The timing of a word at the SJA1000 clock: time segment 1 split into propagation and phase
// segment 1 as the kernel does (prop = tseg1 / 2). The sampling-mode bit is not a timing.
SocketCanTiming timingOfCode(uint16_t code);

// Whether an interface running at have bit/s serves a channel that needs need bit/s
// (within 0.1 %, the rounding of the odd rates).
bool bitRatesMatch(uint32_t have, uint32_t need);

// Whether the kernel takes the name as an interface name: 1 to 15 characters, no '/',
// ':' or white space. The refusal text when not.
bool socketCanNameValid(const std::string& name, std::string* why);

// The text of an interface at the wrong rate that the program may not change; reason is
// the kernel's answer to the attempt ("" when none was made).
std::string bitRateMismatchText(const std::string& name, uint32_t have, uint32_t need, const std::string& reason);
// The text of an interface that is down and that the program may not bring up.
std::string interfaceDownText(const std::string& name, uint32_t need, const std::string& reason);

// What a failed write of a frame means: the transmit queue is full (try later), or the
// link is gone. A pending error of a link that went down and came up again is worth one
// more write when the link is up now.
enum class SendFailure { QueueFull, RetryOnce, Lost };
SendFailure classifySendError(int err, bool linkUpNow);

// Why a SocketCAN channel failed, as the layers above put it in their own words: the kind,
// the interface, the rates (bit/s), the bit-timing word and the kernel's error number.
enum class SocketCanFault {
    None,
    NameInvalid,   // the kernel takes no such name
    NoSockets,     // the kernel offers no CAN sockets
    NotFound,      // no interface of that name
    Down,          // down, and it could not be brought up
    RateMismatch,  // at another rate, which could not be changed
    RateTooHigh,   // the word gives more than CAN's fastest rate
    SocketFailed,  // the CAN socket could not be made or bound
    WentDown,      // set down while open
    Removed,       // removed while open
    QueueFull,     // the transmit queue does not drain
    RateHeld,      // at another rate (or down), and another process of the program holds it open
    TimingMismatch,// at the rate, not with the user's own word's segments, which could not be set
    NoAck,         // the queue does not drain and the controller reports that no node acknowledges
    BusOff,        // the controller is bus-off
};
struct SocketCanFailure {
    SocketCanFault kind = SocketCanFault::None;
    std::string iface;
    uint32_t have = 0, need = 0;
    uint16_t word = 0;
    int err = 0;
    uint32_t waitedMs = 0;   // QueueFull, NoAck: how long the queue did not move
    int holderPid = 0;       // RateHeld: the process that holds the interface, and its name
    std::string holder;
};
// The transport's own (English) text of a failure.
std::string socketCanFailureText(const SocketCanFailure& f);
// One line that carries a failure across a driver library's boundary, and back.
std::string encodeSocketCanFailure(const SocketCanFailure& f);
bool decodeSocketCanFailure(const std::string& line, SocketCanFailure& f);

// What an error frame of the kernel means: a bus error (no acknowledgement, error passive,
// bus-off, a protocol error), or frames lost to an overrun; warnings are neither. noAck: the
// frame was not acknowledged or the controller's transmit side went error passive (what a
// sender alone on the bus sees); recovered: the controller was restarted or is back at
// error-active, and the bus errors before are past.
struct ErrorFrameMeaning {
    bool busError = false;
    bool overrun = false;
    bool busOff = false;
    bool noAck = false;
    bool recovered = false;
};
ErrorFrameMeaning classifyErrorFrame(uint32_t canId, const uint8_t data[8]);

// How long a send waits for a full transmit queue to take a frame again before it judges the
// queue as not draining: twice what the interface's queue (queueLength frames, the
// kernel's txqueuelen) and the socket's own frames take at the bit rate, each frame at its
// longest (160 bits), and never less than kMinDrainWaitMs (the time a busy host may keep
// the controller's interrupt waiting). bitrate 0 (vcan): the least.
constexpr uint32_t kMinDrainWaitMs = 250;
uint32_t drainWaitMs(uint32_t bitrate, uint32_t queueLength);

} // namespace kiv::can
