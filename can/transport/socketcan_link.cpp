// Link state and bit timing through the kernel's routing netlink, spoken here so that every
// refusal comes back as the kernel's own error number and nothing is written to the
// program's output.
#include "can/transport/socketcan_link.h"
#include "can/transport/socketcan_bittiming.h"

#include <linux/can/netlink.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace kiv::can {

namespace {

// A request under construction: header, ifinfomsg, attributes (nested ones by start/end).
struct Request {
    // Starts zeroed, so padding and unset fields go out as zeros. add() does not check for room,
    // so a request must fit in 512 bytes. The largest one here, setBitTiming's, takes 84: 32 for
    // the two headers, then 4, 8, 4 and 36 for its attributes.
    alignas(NLMSG_ALIGNTO) char buf[512] = {};
    nlmsghdr* hdr() { return reinterpret_cast<nlmsghdr*>(buf); }
    Request(uint16_t type, uint16_t flags, int index)
    {
        hdr()->nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
        hdr()->nlmsg_type = type;
        hdr()->nlmsg_flags = uint16_t(NLM_F_REQUEST | flags);
        auto* ifi = static_cast<ifinfomsg*>(NLMSG_DATA(hdr()));
        ifi->ifi_family = AF_UNSPEC;
        ifi->ifi_index = index;
    }
    ifinfomsg* info() { return static_cast<ifinfomsg*>(NLMSG_DATA(hdr())); }
    // Appends at the aligned end of the message. The attribute records its length without padding
    // while the message grows by the padded one: the 3 bytes of "can" give rta_len 7 and 8 bytes
    // of message. With len 0 only the header is written, which opens a nest for end() to close.
    rtattr* add(uint16_t type, const void* data, size_t len)
    {
        auto* a = reinterpret_cast<rtattr*>(buf + NLMSG_ALIGN(hdr()->nlmsg_len));
        a->rta_type = type;
        a->rta_len = uint16_t(RTA_LENGTH(len));
        if (len)
            std::memcpy(RTA_DATA(a), data, len);
        hdr()->nlmsg_len = uint32_t(NLMSG_ALIGN(hdr()->nlmsg_len) + RTA_ALIGN(a->rta_len));
        return a;
    }
    // Call once the last child is in: the nest's length runs from its own header to the present
    // end of the message. In setBitTiming that gives 40 for data and 52 for linkinfo.
    void end(rtattr* nest)
    {
        nest->rta_len = uint16_t(buf + hdr()->nlmsg_len - reinterpret_cast<char*>(nest));
    }
};

// Sends the request and reads the answers until the kernel's acknowledgement; 0 or the
// kernel's error number. onLink sees each link record of the answer.
int talk(Request& r, const std::function<void(const ifinfomsg&, rtattr*, int)>& onLink = {})
{
    // A new socket per request, so no answer to an earlier one can be waiting in it.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return errno ? errno : EIO;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    static unsigned seq = 1;
    r.hdr()->nlmsg_seq = ++seq;
    // A successful change has no answer of its own. Without the requested acknowledgement the recv
    // below would block.
    r.hdr()->nlmsg_flags |= NLM_F_ACK;
    int result = EIO;
    if (::sendto(fd, r.buf, r.hdr()->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        result = errno ? errno : EIO;
        ::close(fd);
        return result;
    }
    alignas(NLMSG_ALIGNTO) char answer[16384];
    for (bool done = false; !done;) {
        const ssize_t n = ::recv(fd, answer, sizeof answer, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = errno ? errno : EIO;
            break;
        }
        int left = int(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_seq != r.hdr()->nlmsg_seq)
                continue;
            if (h->nlmsg_type == NLMSG_ERROR) {
                const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
                // The kernel sends its error numbers negated, and an acknowledgement is the same
                // record with 0, so this one line yields both success and refusal.
                result = -e->error;
                done = true;
                break;
            }
            if (h->nlmsg_type == NLMSG_DONE) {
                result = 0;
                done = true;
                break;
            }
            if (h->nlmsg_type == RTM_NEWLINK && onLink) {
                const auto* ifi = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
                onLink(*ifi, IFLA_RTA(ifi), int(IFLA_PAYLOAD(h)));
            }
        }
        if (n == 0)
            break;
    }
    ::close(fd);
    return result;
}

// IFNAMSIZ (16) counts the terminating zero, so 15 characters is the longest name looked up. 0
// stands for no such interface.
int indexOf(const std::string& name) { return name.size() < IFNAMSIZ ? int(::if_nametoindex(name.c_str())) : 0; }

// Sets up or down; 0 or the kernel's error number.
int setUp(int index, bool up)
{
    Request r(RTM_NEWLINK, 0, index);
    // ifi_change is the mask of flags to touch; the interface's other flags stay as they are.
    r.info()->ifi_change = IFF_UP;
    r.info()->ifi_flags = up ? IFF_UP : 0;
    return talk(r);
}

// Sets the bit timing of a stopped CAN interface; 0 or the kernel's error number.
int setBitTiming(int index, const can_bittiming& bt)
{
    Request r(RTM_NEWLINK, 0, index);
    rtattr* linkinfo = r.add(IFLA_LINKINFO, nullptr, 0);
    static const char kind[] = "can";
    // The kind goes out as 3 bytes without its terminating zero. The kernel needs it to know whose
    // attributes IFLA_INFO_DATA holds.
    r.add(IFLA_INFO_KIND, kind, sizeof kind - 1);
    rtattr* data = r.add(IFLA_INFO_DATA, nullptr, 0);
    r.add(IFLA_CAN_BITTIMING, &bt, sizeof bt);
    r.end(data);
    r.end(linkinfo);
    return talk(r);
}

// The exact segments on a controller at the SJA1000 clock, else the rate and sample point.
int setTiming(int index, const SocketCanTiming& t, uint32_t clock)
{
    can_bittiming bt{};
    // The kernel takes either a quantum with its segments or a bit rate to calculate them from,
    // and refuses both together. So bitrate stays 0 here, and bt is cleared before the second
    // attempt. A refusal of the exact segments is not reported; the result is then that of the
    // rate request.
    if (clock == kSja1000Clock) {
        bt.tq = t.tq;
        bt.prop_seg = t.propSeg;
        bt.phase_seg1 = t.phaseSeg1;
        bt.phase_seg2 = t.phaseSeg2;
        bt.sjw = t.sjw;
        if (setBitTiming(index, bt) == 0)
            return 0;
        bt = can_bittiming{};
    }
    bt.bitrate = t.bitrate;
    bt.sample_point = t.samplePoint;
    return setBitTiming(index, bt);
}

} // namespace

// Asks for one link by index and fills the result from the callback, which runs inside talk(). An
// unknown name or a failed request gives a default SocketCanLink, so callers see both as present
// == false.
SocketCanLink socketCanLink(const std::string& name)
{
    SocketCanLink l;
    const int index = indexOf(name);
    if (index == 0)
        return l;
    Request r(RTM_GETLINK, 0, index);
    const int err = talk(r, [&](const ifinfomsg& ifi, rtattr* a, int len) {
        if (ifi.ifi_index != index)
            return;
        l.present = true;
        l.up = (ifi.ifi_flags & IFF_UP) != 0;
        for (; RTA_OK(a, len); a = RTA_NEXT(a, len)) {
            if (a->rta_type == IFLA_TXQLEN && RTA_PAYLOAD(a) >= sizeof(uint32_t))
                std::memcpy(&l.txQueueLength, RTA_DATA(a), sizeof l.txQueueLength);
            if (a->rta_type != IFLA_LINKINFO)
                continue;
            int infoLen = int(RTA_PAYLOAD(a));
            bool can = false;
            // Kept until the nest has been walked: the data is read only once the kind is known,
            // whichever of the two comes first.
            rtattr* data = nullptr;
            int dataLen = 0;
            for (rtattr* i = static_cast<rtattr*>(RTA_DATA(a)); RTA_OK(i, infoLen); i = RTA_NEXT(i, infoLen)) {
                if (i->rta_type == IFLA_INFO_KIND)
                    can = RTA_PAYLOAD(i) >= 3 && std::memcmp(RTA_DATA(i), "can", 3) == 0 &&
                          (RTA_PAYLOAD(i) == 3 || static_cast<const char*>(RTA_DATA(i))[3] == '\0');
                else if (i->rta_type == IFLA_INFO_DATA) {
                    data = static_cast<rtattr*>(RTA_DATA(i));
                    dataLen = int(RTA_PAYLOAD(i));
                }
            }
            l.hasBitTiming = can;
            if (!can)
                continue;
            // Each payload's size is checked before it is copied. What the kernel does not report
            // keeps its default, such as -1 for the state and the error counters.
            for (; data && RTA_OK(data, dataLen); data = RTA_NEXT(data, dataLen)) {
                if (data->rta_type == IFLA_CAN_BITTIMING && RTA_PAYLOAD(data) >= sizeof(can_bittiming)) {
                    can_bittiming bt;
                    std::memcpy(&bt, RTA_DATA(data), sizeof bt);
                    l.bitrate = bt.bitrate;
                    l.tq = bt.tq;
                    l.propSeg = bt.prop_seg;
                    l.phaseSeg1 = bt.phase_seg1;
                    l.phaseSeg2 = bt.phase_seg2;
                    l.sjw = bt.sjw;
                } else if (data->rta_type == IFLA_CAN_CLOCK && RTA_PAYLOAD(data) >= sizeof(can_clock)) {
                    can_clock c;
                    std::memcpy(&c, RTA_DATA(data), sizeof c);
                    l.clock = c.freq;
                } else if (data->rta_type == IFLA_CAN_STATE && RTA_PAYLOAD(data) >= sizeof(uint32_t)) {
                    uint32_t state = 0;
                    std::memcpy(&state, RTA_DATA(data), sizeof state);
                    l.state = int(state);
                } else if (data->rta_type == IFLA_CAN_BERR_COUNTER && RTA_PAYLOAD(data) >= sizeof(can_berr_counter)) {
                    can_berr_counter b;
                    std::memcpy(&b, RTA_DATA(data), sizeof b);
                    l.txErrors = b.txerr;
                    l.rxErrors = b.rxerr;
                }
            }
        }
    });
    if (err != 0)
        l = SocketCanLink{};
    return l;
}

bool SocketCanLink::busOff() const { return state == CAN_STATE_BUS_OFF; }

bool SocketCanLink::transmitPassive() const
{
    // The counter is preferred because the state also turns passive from receive errors: with 0
    // transmit and 130 receive errors this is false. The state decides only when no counter was
    // reported.
    return txErrors >= 0 ? txErrors >= 128 : state == CAN_STATE_ERROR_PASSIVE;
}


namespace {
// Whether the link runs the word's own segments, where the controller's clock makes them
// settable (elsewhere the rate alone is the word's timing).
bool segmentsMatch(const SocketCanLink& l, const SocketCanTiming& need)
{
    if (l.clock != kSja1000Clock)
        return true;
    // The sample point lies after propSeg and phaseSeg1 together, so only their sum counts: 6 + 7
    // equals 5 + 8.
    return l.tq == need.tq && l.propSeg + l.phaseSeg1 == need.propSeg + need.phaseSeg1 &&
           l.phaseSeg2 == need.phaseSeg2 && l.sjw == need.sjw;
}
} // namespace

bool prepareSocketCanLink(const std::string& name, uint16_t code, SocketCanFailure& failure, bool exact)
{
    failure = SocketCanFailure{};
    failure.iface = name;
    const SocketCanTiming need = timingOfCode(code);
    failure.need = need.bitrate;
    failure.word = code;
    SocketCanLink l = socketCanLink(name);
    // The name is looked up again for the calls that change the link, and the interface may have
    // gone since the query, hence both tests below.
    const int index = indexOf(name);
    if (!l.present || index == 0) {
        failure.kind = SocketCanFault::NotFound;
        failure.err = ENODEV;
        return false;
    }
    if (!l.hasBitTiming || need.bitrate == 0) {
        // A virtual interface: no rate to set; it only has to be up.
        if (l.up)
            return true;
        failure.err = setUp(index, true);
        // Read back rather than trusting the accepted request.
        if (failure.err == 0 && socketCanLink(name).up)
            return true;
        failure.kind = SocketCanFault::Down;
        failure.need = 0;
        return false;
    }
    // Checked before the interface is touched. A rate slightly above the limit still passes if
    // bitRatesMatch takes the two as equal.
    if (need.bitrate > kMaxCanBitRate && !bitRatesMatch(kMaxCanBitRate, need.bitrate)) {
        // No CAN bus runs faster: such a word is no rate, and setting it would disturb the bus.
        failure.kind = SocketCanFault::RateTooHigh;
        failure.have = l.bitrate;
        return false;
    }
    const bool rateOk = bitRatesMatch(l.bitrate, need.bitrate) && (!exact || segmentsMatch(l, need));
    // An interface that already fits is left alone, so its traffic goes on and no right to
    // configure the network is needed.
    if (rateOk && l.up)
        return true;
    // the kernel's answer to the first call that fails
    int err = 0;
    if (!rateOk) {
        // The kernel changes bit timing only while the interface is down. If it cannot be stopped,
        // the timing is not tried and this error is the one kept.
        if (l.up)
            err = setUp(index, false);
        if (err == 0)
            err = setTiming(index, need, l.clock);
    }
    // Runs even after a failed step, so that an interface stopped above is not left down. Its own
    // error counts only if nothing failed earlier.
    const int upErr = setUp(index, true);
    if (err == 0)
        err = upErr;
    // The link as read back decides, not the calls' results: an error on the way still ends in
    // true if the interface is up with the right timing.
    l = socketCanLink(name);
    const bool timingOk = !exact || segmentsMatch(l, need);
    if (l.present && l.up && bitRatesMatch(l.bitrate, need.bitrate) && timingOk)
        return true;
    // May be 0, when the kernel accepted each call but the link still differs.
    failure.err = err;
    failure.have = l.bitrate;
    // Absence is tested first, since a missing link reads as bit rate 0 and would pass for a wrong
    // rate.
    if (!l.present)
        failure.kind = SocketCanFault::NotFound;
    else if (!bitRatesMatch(l.bitrate, need.bitrate))
        failure.kind = SocketCanFault::RateMismatch;
    else if (!timingOk)
        failure.kind = SocketCanFault::TimingMismatch;
    else
        failure.kind = SocketCanFault::Down;
    return false;
}

bool socketCanLinkServes(const std::string& name, uint16_t code, SocketCanFailure& failure, bool exact)
{
    failure = SocketCanFailure{};
    failure.iface = name;
    const SocketCanTiming need = timingOfCode(code);
    failure.need = need.bitrate;
    failure.word = code;
    const SocketCanLink l = socketCanLink(name);
    failure.have = l.bitrate;
    if (!l.present) {
        failure.kind = SocketCanFault::NotFound;
        failure.err = ENODEV;
        return false;
    }
    // Here and on a timing mismatch kind is left as reset; SocketCanTransport::open turns None
    // into RateHeld and adds the holder's pid and name.
    if (!l.up)
        return false;
    // An interface without bit timing, or a word without a rate, needs only to be up.
    return !l.hasBitTiming || need.bitrate == 0 ||
           (bitRatesMatch(l.bitrate, need.bitrate) && (!exact || segmentsMatch(l, need)));
}

bool prepareSocketCanLink(const std::string& name, uint16_t code, std::string& error)
{
    SocketCanFailure f;
    // Leaves exact at false, so matching rates suffice whatever the segments. error is written
    // only on failure.
    if (prepareSocketCanLink(name, code, f))
        return true;
    error = socketCanFailureText(f);
    return false;
}

} // namespace kiv::can
