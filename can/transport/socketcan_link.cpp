// Link state from the kernel (ioctl) and bit timing through libsocketcan (CAN netlink).
#include "can/transport/socketcan_link.h"
#include "can/transport/socketcan_bittiming.h"

#include <libsocketcan.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kiv::can {

namespace {

bool linkUp(const std::string& name, bool& present)
{
    present = false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq ifr{};
    std::memcpy(ifr.ifr_name, name.data(), std::min(name.size(), size_t(IFNAMSIZ - 1)));
    const bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ::close(fd);
    present = ok;
    return ok && (ifr.ifr_flags & IFF_UP) != 0;
}

std::string errnoText(int e) { return e ? std::strerror(e) : std::string("refused by the kernel"); }

// Sets the timing of the word on a stopped interface: the exact segments on a controller
// at the SJA1000 clock, else the rate and sample point.
int setTiming(const std::string& name, const SocketCanTiming& t, uint32_t clock)
{
    if (clock == kSja1000Clock) {
        can_bittiming bt{};
        bt.tq = t.tq;
        bt.prop_seg = t.propSeg;
        bt.phase_seg1 = t.phaseSeg1;
        bt.phase_seg2 = t.phaseSeg2;
        bt.sjw = t.sjw;
        if (can_set_bittiming(name.c_str(), &bt) == 0)
            return 0;
    }
    return can_set_bitrate_samplepoint(name.c_str(), t.bitrate, t.samplePoint);
}

} // namespace

SocketCanLink socketCanLink(const std::string& name)
{
    SocketCanLink l;
    l.up = linkUp(name, l.present);
    if (!l.present)
        return l;
    can_bittiming bt{};
    if (can_get_bittiming(name.c_str(), &bt) == 0) {
        l.hasBitTiming = true;
        l.bitrate = bt.bitrate;
        can_clock clk{};
        if (can_get_clock(name.c_str(), &clk) == 0)
            l.clock = clk.freq;
    }
    return l;
}

bool prepareSocketCanLink(const std::string& name, uint16_t code, std::string& error)
{
    const SocketCanTiming need = timingOfCode(code);
    SocketCanLink l = socketCanLink(name);
    if (!l.present) {
        error = "SocketCAN interface " + name + " not found";
        return false;
    }
    if (!l.hasBitTiming || need.bitrate == 0) {
        // A virtual interface: no rate to set; it only has to be up.
        if (!l.up && can_do_start(name.c_str()) != 0 && !(l = socketCanLink(name)).up) {
            error = "SocketCAN interface " + name + " is down: ip link set " + name + " up";
            return false;
        }
        return true;
    }
    if (need.bitrate > kMaxCanBitRate && !bitRatesMatch(kMaxCanBitRate, need.bitrate)) {
        // No CAN bus runs faster: such a word is no rate, and setting it would disturb the bus.
        char word[8];
        std::snprintf(word, sizeof word, "%04X", unsigned(code));
        error = "SocketCAN interface " + name + ": the bit-timing word " + word + "h gives " +
                std::to_string(need.bitrate) + " bit/s, more than CAN's " + std::to_string(kMaxCanBitRate) +
                " bit/s; the interface keeps its rate";
        return false;
    }
    const bool rateOk = bitRatesMatch(l.bitrate, need.bitrate);
    if (rateOk && l.up)
        return true;
    errno = 0;
    int failure = 0;
    if (!rateOk) {
        if (l.up && can_do_stop(name.c_str()) != 0)
            failure = errno ? errno : EPERM;
        else if (setTiming(name, need, l.clock) != 0)
            failure = errno ? errno : EINVAL;
    }
    errno = 0;
    if (can_do_start(name.c_str()) != 0 && !failure)
        failure = errno ? errno : EPERM;
    l = socketCanLink(name);
    if (l.present && l.up && bitRatesMatch(l.bitrate, need.bitrate))
        return true;
    if (!l.present)
        error = "SocketCAN interface " + name + " not found";
    else if (!bitRatesMatch(l.bitrate, need.bitrate))
        error = bitRateMismatchText(name, l.bitrate, need.bitrate, failure ? errnoText(failure) : std::string());
    else
        error = interfaceDownText(name, need.bitrate, failure ? errnoText(failure) : std::string());
    return false;
}

} // namespace kiv::can
