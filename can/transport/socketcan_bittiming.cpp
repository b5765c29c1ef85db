// Bit timing of a bit-timing word, interface name check and the SocketCAN texts.
#include "can/transport/socketcan_bittiming.h"
#include "can/transport/can_frame.h"

#include <linux/can.h>
#include <linux/can/error.h>

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace kiv::can {

// Each field of the word holds its value less one, hence the additions. Word 001Ch gives prescaler
// 1, segment 1 of 13 (6 + 7) and segment 2 of 2, so 16 quanta of 125 ns, 500000 bit/s and sample
// point 875.
SocketCanTiming timingOfCode(uint16_t code)
{
    SocketCanTiming t;
    const uint32_t btr0 = code >> 8, btr1 = code & 0xFF;
    t.sjw = (btr0 >> 6) + 1;
    t.brp = (btr0 & 0x3F) + 1;
    t.phaseSeg2 = ((btr1 >> 4) & 0x07) + 1;
    const uint32_t tseg1 = (btr1 & 0x0F) + 1;
    t.propSeg = tseg1 / 2;
    // Takes the remainder, so an odd segment 1 loses no quantum in the halving.
    t.phaseSeg1 = tseg1 - t.propSeg;
    // The product is formed in 64 bits; from prescaler 5 on it no longer fits in 32.
    t.tq = uint32_t(1000000000ull * t.brp / kSja1000Clock);
    t.bitrate = bitRateOfCode(code);
    t.samplePoint = (1000 * (1 + tseg1) + t.quanta() / 2) / t.quanta();
    return t;
}

// The larger value comes first because the subtraction is unsigned. For 500000 needed, 500500
// still matches and 500501 does not.
bool bitRatesMatch(uint32_t have, uint32_t need)
{
    const uint64_t diff = have > need ? have - need : need - have;
    return diff * 1000 <= need;
}

bool socketCanNameValid(const std::string& name, std::string* why)
{
    // The kernel's name field has 16 bytes with the closing zero, which leaves 15 characters.
    bool ok = !name.empty() && name.size() <= 15 && name != "." && name != "..";
    for (const char c : name)
        if (c == '/' || c == ':' || std::isspace(static_cast<unsigned char>(c)) || c == '\0')
            ok = false;
    if (!ok && why)
        *why = "\"" + name + "\" is not a SocketCAN interface name the kernel takes "
               "(1 to 15 characters, no '/', ':' or blanks)";
    return ok;
}

std::string bitRateMismatchText(const std::string& name, uint32_t have, uint32_t need, const std::string& reason)
{
    const std::string rate = std::to_string(need);
    // The command sets the link down first because the kernel does not change the bit timing of a
    // CAN interface that is up.
    std::string t = name + " runs at " + std::to_string(have) + " bit/s, " + rate + " bit/s needed: ip link set " +
                    name + " down; ip link set " + name + " up type can bitrate " + rate;
    if (!reason.empty())
        t += " (setting the rate: " + reason + ")";
    t += "; or run the program with the right to configure the network (CAP_NET_ADMIN)";
    return t;
}

std::string interfaceDownText(const std::string& name, uint32_t need, const std::string& reason)
{
    std::string t = "SocketCAN interface " + name + " is down: ip link set " + name + " up type can bitrate " +
                    std::to_string(need);
    if (!reason.empty())
        t += " (bringing it up: " + reason + ")";
    return t;
}

// linkUpNow counts only for the three link errors; a full queue is reported as such whatever the
// link does, and other errors mean Lost.
SendFailure classifySendError(int err, bool linkUpNow)
{
    if (err == ENOBUFS || err == EAGAIN || err == EWOULDBLOCK)
        return SendFailure::QueueFull;
    if ((err == ENETDOWN || err == ENXIO || err == ENODEV) && linkUpNow)
        return SendFailure::RetryOnce;
    return SendFailure::Lost;
}

std::string socketCanFailureText(const SocketCanFailure& f)
{
    // An error number of 0 gives an empty reason, and most texts then leave out their brackets or
    // put a plain word there.
    const std::string reason = f.err ? std::strerror(f.err) : std::string();
    const std::string prefix = "SocketCAN interface " + f.iface;
    switch (f.kind) {
    case SocketCanFault::None: return {};
    case SocketCanFault::NameInvalid:
        return "\"" + f.iface + "\" is not a SocketCAN interface name the kernel takes "
               "(1 to 15 characters, no '/', ':' or blanks)";
    case SocketCanFault::NoSockets:
        return "SocketCAN is not available on this machine: the kernel offers no CAN sockets (" + reason + ")";
    case SocketCanFault::NotFound: return prefix + " not found" + (reason.empty() ? "" : " (" + reason + ")");
    case SocketCanFault::Down:
        // With no rate known, the suggested command leaves the bitrate out instead of naming 0.
        if (f.need == 0)
            return prefix + " is down: ip link set " + f.iface + " up" + (reason.empty() ? "" : " (" + reason + ")");
        return interfaceDownText(f.iface, f.need, reason);
    case SocketCanFault::RateMismatch: return bitRateMismatchText(f.iface, f.have, f.need, reason);
    case SocketCanFault::RateTooHigh: {
        char word[8];
        // Four hex digits with leading zeros, as the word is 16 bits wide; with the closing zero
        // they fit the buffer.
        std::snprintf(word, sizeof word, "%04X", unsigned(f.word));
        return prefix + ": the bit-timing word " + word + "h gives " + std::to_string(f.need) + " bit/s, more than CAN's " +
               std::to_string(kMaxCanBitRate) + " bit/s; the interface keeps its rate";
    }
    case SocketCanFault::SocketFailed: return prefix + ": " + reason;
    case SocketCanFault::WentDown: return prefix + " went down (" + (reason.empty() ? "down" : reason) + ")";
    case SocketCanFault::Removed: return prefix + " was removed (" + (reason.empty() ? "removed" : reason) + ")";
    case SocketCanFault::QueueFull:
        return prefix + ": the transmit queue is full and has not moved for " + std::to_string(f.waitedMs) +
               " ms; no frame leaves the interface";
    case SocketCanFault::RateHeld:
        return prefix + " runs at " + std::to_string(f.have) + " bit/s and is held open by " +
               (f.holder.empty() ? "process" : f.holder) + " (process " + std::to_string(f.holderPid) +
               "); its rate is not changed to " + std::to_string(f.need) + " bit/s";
    case SocketCanFault::TimingMismatch: {
        char word[8];
        std::snprintf(word, sizeof word, "%04X", unsigned(f.word));
        return prefix + " runs at " + std::to_string(f.have) + " bit/s but not with the timing of the word " + word +
               "h, which cannot be set" + (reason.empty() ? "" : " (" + reason + ")");
    }
    case SocketCanFault::NoAck:
        return prefix + ": no node acknowledges the frame (the controller reports missing acknowledgements or "
                        "is error passive); the transmit queue has not moved for " +
               std::to_string(f.waitedMs) + " ms";
    case SocketCanFault::BusOff: return prefix + " is bus-off: the controller left the bus after too many errors";
    }
    return {};
}

// The fields are separated by blanks and their order must match decodeSocketCanFailure. The kind
// goes as its number, so both sides need the same order of SocketCanFault. A rate mismatch on can0
// reads "socketcan 5 250000 500000 28 0 0 can0 0 -".
std::string encodeSocketCanFailure(const SocketCanFailure& f)
{
    if (f.kind == SocketCanFault::None)
        return {};
    // the name holds no blanks (the kernel takes none); an invalid one is cut at the first
    std::string name = f.iface.empty() ? "-" : f.iface;
    // A blank inside a name would shift the fields after it, so each becomes an underscore. An
    // empty name is sent as "-", since an empty field would vanish when read.
    for (char& c : name)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '_';
    std::ostringstream o;
    std::string holder = f.holder.empty() ? "-" : f.holder;
    for (char& c : holder)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '_';
    o << "socketcan " << int(f.kind) << ' ' << f.have << ' ' << f.need << ' ' << f.word << ' ' << f.err << ' '
      << f.waitedMs << ' ' << name << ' ' << f.holderPid << ' ' << holder;
    return o.str();
}

// On failure f is reset to its defaults, so the caller sees no half-read values.
bool decodeSocketCanFailure(const std::string& line, SocketCanFailure& f)
{
    std::istringstream in(line);
    std::string tag;
    int kind = 0;
    unsigned word = 0;
    f = SocketCanFailure{};
    // The kind is checked against the enum's range before the cast. None is refused too, as the
    // encoder writes no line for it.
    if (!(in >> tag >> kind >> f.have >> f.need >> word >> f.err >> f.waitedMs >> f.iface) || tag != "socketcan" ||
        kind <= int(SocketCanFault::None) || kind > int(SocketCanFault::BusOff)) {
        f = SocketCanFailure{};
        return false;
    }
    f.kind = SocketCanFault(kind);
    f.word = uint16_t(word);
    if (f.iface == "-")
        f.iface.clear();
    // The holder's two fields are optional: a line that ends after the interface name still
    // decodes, with no holder.
    if (!(in >> f.holderPid >> f.holder) || f.holder == "-")
        f.holder.clear();
    return true;
}

ErrorFrameMeaning classifyErrorFrame(uint32_t canId, const uint8_t data[8])
{
    ErrorFrameMeaning m;
    if (!(canId & CAN_ERR_FLAG))
        return m;
    // Frames that carry only other error classes, such as a restart, leave busError unset.
    if (canId & (CAN_ERR_ACK | CAN_ERR_BUSOFF | CAN_ERR_PROT))
        m.busError = true;
    m.busOff = (canId & CAN_ERR_BUSOFF) != 0;
    m.noAck = (canId & CAN_ERR_ACK) != 0;
    m.recovered = (canId & CAN_ERR_RESTARTED) != 0;
    if (canId & CAN_ERR_CRTL) {
        // The controller's state bits are in the second data byte and mean something only when
        // CAN_ERR_CRTL is set.
        const uint8_t crtl = data[1];
        if (crtl & (CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE))
            m.busError = true;
        // Only the transmit side points to a missing acknowledgement; a passive receive side is
        // just a bus error.
        if (crtl & CAN_ERR_CRTL_TX_PASSIVE)
            m.noAck = true;
        if (crtl & (CAN_ERR_CRTL_RX_OVERFLOW | CAN_ERR_CRTL_TX_OVERFLOW))
            m.overrun = true;
        // Compared for equality, not as a bit: a frame that also reports a warning or overflow
        // does not count as recovered.
        if (crtl == CAN_ERR_CRTL_ACTIVE)
            m.recovered = true;
    }
    return m;
}

uint32_t drainWaitMs(uint32_t bitrate, uint32_t queueLength)
{
    // Also keeps the division below from dividing by zero.
    if (bitrate == 0)
        return kMinDrainWaitMs;
    // the interface's queue, the frames a socket may have on their way and the controller's own
    constexpr uint64_t kSocketFrames = 8, kFrameBits = 160;
    const uint64_t frames = uint64_t(queueLength) + kSocketFrames + 1;
    // Rounded up to whole milliseconds, then doubled. At 10000 bit/s a queue of 10 makes 19 frames
    // or 3040 bits, so 304 ms and a wait of 608 ms. At 500000 bit/s the same queue gives 14 ms,
    // which is raised to 250.
    const uint64_t ms = 2 * ((frames * kFrameBits * 1000 + bitrate - 1) / bitrate);
    // The cap of 60000 ms is applied in 64 bits, before the value is narrowed, so a huge queue
    // length cannot wrap to a short wait.
    return ms < kMinDrainWaitMs ? kMinDrainWaitMs : uint32_t(ms > 60000 ? 60000 : ms);
}

} // namespace kiv::can
