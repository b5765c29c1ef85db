// Messages between the virtual CAN bus hub and its participants over a TCP stream:
// each message is a 16-bit little-endian length, then that many bytes starting with
// the message type.
#pragma once

#include "can/transport/can_frame.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kiv::can::wire {

enum Type : uint8_t {
    Hello = 1,      // participant -> hub: join  u16 code, u32 bitRate, str bus, str device
    Welcome = 2,    // hub -> participant: u8 result (WelcomeResult)
    Frame = 3,      // both ways: u32 id, u8 flags, u8 dlc, 8 data bytes; from a participant
                    // optionally followed by u64 send time (CLOCK_MONOTONIC, ns)
    TxDone = 4,     // hub -> sender: u8 acknowledged (1) or not (0)
    Query = 5,      // participant -> hub: str device
    QueryReply = 6, // hub -> participant: u8 held by a participant
    OtherRate = 7,  // hub -> participant: a frame went over the bus at another bit rate
    Call = 8,       // participant -> hub: a text command of the driver state the hub keeps
    CallReply = 9,  // hub -> participant: the command's text answer
    FrameAhead = 10,// hub -> participant: a Frame body (its type byte FrameAhead), then u64
                    // the time the frame ends on the bus and u64 the time the hub sent it
                    // (CLOCK_MONOTONIC, ns); sent a little before the end to a participant
                    // that asked for it
    AheadBy = 11,   // participant -> hub: u32 how long before a frame's end it wants it (ns)
};

// Optional last byte of a Hello: what the participant takes.
enum HelloFlags : uint8_t { HelloTakesFramesAhead = 1 };

enum WelcomeResult : uint8_t { Joined = 0, DeviceBusy = 1, BadHello = 2 };

// The byte of a TxDone message.
enum TxResult : uint8_t { TxNotAcknowledged = 0, TxAcknowledged = 1, TxRejected = 2 };

enum FrameFlags : uint8_t { FlagExtended = 1, FlagRemote = 2 };

constexpr size_t kFrameBody = 1 + 4 + 1 + 1 + 8;
constexpr size_t kStampedFrameBody = kFrameBody + 8;
constexpr size_t kFrameAheadBody = kFrameBody + 16;
// The lead a participant that takes frames ahead has until it sends AheadBy.
constexpr int64_t kDefaultAheadNs = 30000;

inline void putU16(std::string& out, uint16_t v) { out.push_back(char(v & 0xFF)); out.push_back(char(v >> 8)); }
inline void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}
inline void putStr(std::string& out, const std::string& s)
{
    out.push_back(char(uint8_t(s.size() > 255 ? 255 : s.size())));
    out.append(s.data(), s.size() > 255 ? 255 : s.size());
}
inline void putU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}
inline uint16_t getU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t getU64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Appends one message (length prefix included) to out.
inline void appendMessage(std::string& out, const std::string& body)
{
    putU16(out, uint16_t(body.size()));
    out += body;
}

inline std::string frameBody(Type type, const CanFrame& f)
{
    std::string b;
    b.reserve(kFrameBody);
    b.push_back(char(type));
    putU32(b, f.id);
    b.push_back(char((f.extended ? FlagExtended : 0) | (f.remote ? FlagRemote : 0)));
    b.push_back(char(f.dlc));
    b.append(reinterpret_cast<const char*>(f.data), 8);
    return b;
}

// A participant's frame with the time it was written: the hub starts the frame on the
// bus at that time, not when the message happens to reach it.
inline std::string stampedFrameBody(const CanFrame& f, int64_t sentNs)
{
    std::string b = frameBody(Frame, f);
    putU64(b, uint64_t(sentNs));
    return b;
}

// A frame that ends on the bus at endNs, sent at sentNs, for a participant that holds it
// until its end.
inline std::string frameAheadBody(const CanFrame& f, int64_t endNs, int64_t sentNs)
{
    std::string b = frameBody(FrameAhead, f);
    putU64(b, uint64_t(endNs));
    putU64(b, uint64_t(sentNs));
    return b;
}

// Whether a frame fits on a CAN bus: at most 8 data bytes, 11 identifier bits for a
// standard frame, 29 for an extended one.
inline bool busCarries(const CanFrame& f)
{
    return f.dlc <= 8 && f.id <= 0x1FFFFFFFu && (f.extended || f.id <= 0x7FFu);
}

// Parses the body of a Frame message (type byte included); false when malformed.
inline bool parseFrame(const uint8_t* p, size_t n, CanFrame& f)
{
    if (n != kFrameBody)
        return false;
    f.id = getU32(p + 1);
    f.extended = (p[5] & FlagExtended) != 0;
    f.remote = (p[5] & FlagRemote) != 0;
    f.dlc = p[6];
    if (f.dlc > 8 || f.id > 0x1FFFFFFFu || (!f.extended && f.id > 0x7FFu))
        return false;
    std::memcpy(f.data, p + 7, 8);
    return true;
}

// Takes complete messages from the front of buf; calls onMessage(body, size) for each.
template <typename F>
void takeMessages(std::string& buf, F&& onMessage)
{
    size_t pos = 0;
    while (buf.size() - pos >= 2) {
        const uint16_t len = getU16(reinterpret_cast<const uint8_t*>(buf.data() + pos));
        if (buf.size() - pos - 2 < len)
            break;
        if (len > 0)
            onMessage(reinterpret_cast<const uint8_t*>(buf.data() + pos + 2), size_t(len));
        pos += 2 + len;
    }
    buf.erase(0, pos);
}

} // namespace kiv::can::wire
