// Bit timing of a bit-timing word, interface name check and the SocketCAN texts.
#include "can/transport/socketcan_bittiming.h"
#include "can/transport/can_frame.h"

#include <cerrno>
#include <cctype>

namespace kiv::can {

SocketCanTiming timingOfCode(uint16_t code)
{
    SocketCanTiming t;
    const uint32_t btr0 = code >> 8, btr1 = code & 0xFF;
    t.sjw = (btr0 >> 6) + 1;
    t.brp = (btr0 & 0x3F) + 1;
    t.phaseSeg2 = ((btr1 >> 4) & 0x07) + 1;
    const uint32_t tseg1 = (btr1 & 0x0F) + 1;
    t.propSeg = tseg1 / 2;
    t.phaseSeg1 = tseg1 - t.propSeg;
    t.tq = uint32_t(1000000000ull * t.brp / kSja1000Clock);
    t.bitrate = bitRateOfCode(code);
    t.samplePoint = (1000 * (1 + tseg1) + t.quanta() / 2) / t.quanta();
    return t;
}

bool bitRatesMatch(uint32_t have, uint32_t need)
{
    const uint64_t diff = have > need ? have - need : need - have;
    return diff * 1000 <= need;
}

bool socketCanNameValid(const std::string& name, std::string* why)
{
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
    std::string t = name + " runs at " + std::to_string(have) + " bit/s, " + rate + " bit/s needed: ip link set " +
                    name + " down; ip link set " + name + " up type can bitrate " + rate;
    if (!reason.empty())
        t += " (setting the rate: " + reason + ")";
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

SendFailure classifySendError(int err, bool linkUpNow)
{
    if (err == ENOBUFS || err == EAGAIN || err == EWOULDBLOCK)
        return SendFailure::QueueFull;
    if ((err == ENETDOWN || err == ENXIO || err == ENODEV) && linkUpNow)
        return SendFailure::RetryOnce;
    return SendFailure::Lost;
}

} // namespace kiv::can
