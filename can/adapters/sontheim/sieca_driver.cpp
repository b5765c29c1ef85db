// Sontheim CAN driver library: handles on nets, a baud index per handle, reads that
// wait up to the receive time-out.
#include "can/adapters/driver_support.h"
#include "can/adapters/sontheim/sontheim_cmsg.h"

#include <cstring>
#include <memory>

namespace kiv::drv::sieca {

// Success is 0 and the failures are negative. Frame counts are therefore never part of the result;
// canRead and canSend give them through their count argument.
enum : int32_t {
    NTCAN_SUCCESS = 0,
    NTCAN_RX_TIMEOUT = -1,
    NTCAN_TX_TIMEOUT = -2,
    NTCAN_INVALID_PARAMETER = -7,
    NTCAN_INVALID_HANDLE = -8,
    NTCAN_BAUDRATE_NOT_SET = -14,
    NTCAN_NET_NOT_AVAILABLE = -17,
    NTCAN_NET_NOT_EXISTING = -18,
};

// Bit-timing codes of the driver's baud indexes 0..7.
constexpr uint16_t kIndexCode[] = {0x0014, 0x0016, 0x001C, 0x011C, 0x031C, 0x432F, 0x472F, 0x532F};

// Created by canOpen without a transport; canSetBaudrate adds it. Until then reads and writes
// answer NTCAN_BAUDRATE_NOT_SET.
struct Handle {
    int32_t net = 0;
    // How long canRead waits when no frame is there at once; canOpen overwrites it with the
    // caller's value.
    int32_t rxTimeoutMs = 10;
    std::unique_ptr<kiv::can::CanTransport> transport;
};

// The mutex guards the map, the counter and the transports. Several handles may refer to the same
// net, since the map is keyed by handle.
struct Driver {
    DriverControl control{"vbus:main"};
    std::map<int32_t, Handle> handles;
    int32_t nextHandle = 1;
    std::mutex mutex;
};

Driver& driver()
{
    static Driver d;
    return d;
}

// Call with the mutex held; the pointer is valid until canClose erases the entry.
Handle* find(int32_t h)
{
    auto it = driver().handles.find(h);
    return it == driver().handles.end() ? nullptr : &it->second;
}

} // namespace kiv::drv::sieca

using namespace kiv::drv::sieca;

KIV_DRIVER_EXPORT int32_t KIV_Driver_Control(const char* command) { return driver().control.command(command); }

// Only registers a handle for the net and its receive time-out; nothing is opened yet, so a net
// that cannot be reached shows up in canSetBaudrate. The flags, the transmit settings and the
// names are not used.
KIV_DRIVER_EXPORT int32_t canOpen(int32_t net, int32_t flags, int32_t txQueueSize, int32_t txTimeout,
                                  int32_t rxTimeout, const char* name1, const char* name2, const char* name3,
                                  int32_t* handle)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("canOpen", code))
        return code;
    if (!handle)
        return NTCAN_INVALID_PARAMETER;
    if (net < 0 || net > 255)
        return NTCAN_NET_NOT_EXISTING;
    std::lock_guard lock(d.mutex);
    // Counts up and does not go back on a close, so a closed handle is not given to the next
    // caller.
    const int32_t h = d.nextHandle++;
    Handle& entry = d.handles[h];
    entry.net = net;
    // A negative time-out becomes 0, so canRead does not wait.
    entry.rxTimeoutMs = rxTimeout < 0 ? 0 : rxTimeout;
    *handle = h;
    return NTCAN_SUCCESS;
}

KIV_DRIVER_EXPORT int32_t canSetBaudrate(int32_t handle, int32_t baudIndex)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("canSetBaudrate", code))
        return code;
    std::lock_guard lock(d.mutex);
    Handle* h = find(handle);
    if (!h)
        return NTCAN_INVALID_HANDLE;
    // The limits match the eight entries of kIndexCode, which is indexed directly below.
    if (baudIndex < 0 || baudIndex > 7)
        return NTCAN_INVALID_PARAMETER;
    std::string err;
    // This is where the net is really opened, using the transport assigned to the number given to
    // canOpen.
    if (!kiv::drv::openTransport(h->transport, d.control.transportOf(h->net), kIndexCode[baudIndex], {},
                                 "sieca132", err))
        return NTCAN_NET_NOT_AVAILABLE;
    return NTCAN_SUCCESS;
}

KIV_DRIVER_EXPORT int32_t canSetFilterMode(int32_t handle, int32_t mode)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("canSetFilterMode", code))
        return code;
    std::lock_guard lock(d.mutex);
    return find(handle) ? NTCAN_SUCCESS : NTCAN_INVALID_HANDLE;
}

// Delivers at most one frame per call, however many are asked for. count goes in as the number
// wanted and comes back as 0 or 1.
KIV_DRIVER_EXPORT int32_t canRead(int32_t handle, Sontheim_CMSG* msg, int32_t* count)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("canRead", code)) {
        // The caller may look at the count without testing the result, so it is cleared on this
        // early way out too.
        if (count)
            *count = 0;
        return code;
    }
    if (!msg || !count)
        return NTCAN_INVALID_PARAMETER;
    std::lock_guard lock(d.mutex);
    Handle* h = find(handle);
    // Saved before the count is zeroed; from there on each failure leaves 0 behind.
    const int32_t wanted = *count;
    *count = 0;
    if (!h)
        return NTCAN_INVALID_HANDLE;
    if (!h->transport)
        return NTCAN_BAUDRATE_NOT_SET;
    if (wanted < 1)
        return NTCAN_SUCCESS;
    kiv::can::CanFrame f;
    // A frame already queued is returned without waiting. Otherwise one wait of up to rxTimeoutMs
    // follows, then a second and last attempt; with a time-out of 50 an idle net answers
    // NTCAN_RX_TIMEOUT after about 50 ms.
    if (!h->transport->receive(f)) {
        h->transport->wait(h->rxTimeoutMs);
        if (!h->transport->receive(f)) {
            kiv::drv::reportIfLost(*h->transport, "sieca132");
            // A time-out is the normal idle answer; a closed transport is reported differently so
            // that the caller does not go on polling it.
            return h->transport->isOpen() ? NTCAN_RX_TIMEOUT : NTCAN_NET_NOT_AVAILABLE;
        }
    }
    *msg = Sontheim_CMSG{};
    msg->id = int32_t(f.id);
    msg->len = f.dlc;
    msg->extended = f.extended ? 1 : 0;
    msg->remote = f.remote ? 1 : 0;
    // All eight bytes are copied whatever the length, so msg->len has to be used to tell which
    // count.
    std::memcpy(msg->data, f.data, 8);
    *count = 1;
    return NTCAN_SUCCESS;
}

KIV_DRIVER_EXPORT int32_t canSend(int32_t handle, Sontheim_CMSG* msg, int32_t* count)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("canSend", code))
        return code;
    if (!msg || !count)
        return NTCAN_INVALID_PARAMETER;
    std::lock_guard lock(d.mutex);
    Handle* h = find(handle);
    if (!h)
        return NTCAN_INVALID_HANDLE;
    if (!h->transport)
        return NTCAN_BAUDRATE_NOT_SET;
    const bool ext = msg->extended != 0;
    // An identifier has 11 bits, or 29 when extended: 0x800 is refused as a standard identifier
    // and accepted as an extended one. The test for below zero comes before the cast, which would
    // turn a negative number into a large one.
    if (msg->len > 8 || msg->id < 0 || uint32_t(msg->id) > (ext ? 0x1FFFFFFFu : 0x7FFu))
        return NTCAN_INVALID_PARAMETER;
    // Nothing to send is a success, but only after the handle and the record have passed their
    // checks.
    if (*count < 1)
        return NTCAN_SUCCESS;
    kiv::can::CanFrame f;
    f.id = uint32_t(msg->id);
    f.extended = ext;
    f.remote = msg->remote != 0;
    f.dlc = msg->len;
    std::memcpy(f.data, msg->data, 8);
    switch (h->transport->send(f)) {
    case kiv::can::CanTransport::SendResult::Sent:
        *count = 1;
        return NTCAN_SUCCESS;
    // A full queue is reported as a transmit time-out; the net is still available and the frame
    // may be sent again.
    case kiv::can::CanTransport::SendResult::QueueFull:
        *count = 0;
        return NTCAN_TX_TIMEOUT;
    default:
        *count = 0;
        kiv::drv::reportTransportError("sieca132", *h->transport);
        return NTCAN_NET_NOT_AVAILABLE;
    }
}

KIV_DRIVER_EXPORT int32_t canClose(int32_t handle)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("canClose", code))
        return code;
    std::lock_guard lock(d.mutex);
    // Erasing the entry also destroys its transport. A second close of the same handle finds
    // nothing and returns NTCAN_INVALID_HANDLE.
    if (!d.handles.erase(handle))
        return NTCAN_INVALID_HANDLE;
    return NTCAN_SUCCESS;
}

KIV_DRIVER_EXPORT int32_t KIV_Driver_Wait(int32_t handle, int32_t timeoutMs)
{
    Driver& d = driver();
    std::lock_guard lock(d.mutex);
    Handle* h = find(handle);
    // Answers 0 for an unknown handle and for one without a baud rate, the same as when the time
    // runs out.
    return h && h->transport && h->transport->wait(timeoutMs) ? 1 : 0;
}
