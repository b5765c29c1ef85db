// The wrapper library over the Vector XL driver: six functions with a 256-character text
// buffer each. Channels come from the driver library beside it; a channel is on the bus
// while a participant of the virtual bus holds "vector:ch<index>". An application that opens
// a channel another one holds joins at the holder's rate and cannot change it.
#include "can/adapters/driver_support.h"
#include "can/can_message.h"
#include "can/transport/virtual_bus_client.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// The numbers are the keys of the back-end's text table, which is how a returned code gets its
// message.
enum : int16_t {
    XL_SUCCESS = 0, XL_ERR_QUEUE_IS_EMPTY = 10, XL_ERR_QUEUE_IS_FULL = 11, XL_ERR_WRONG_PARAMETER = 101,
    XL_ERR_INVALID_CHANNEL_MASK = 111, XL_ERR_INVALID_ACCESS = 112, XL_ERR_INVALID_PORT = 118,
    XL_ERR_HW_NOT_PRESENT = 129, XL_ERR_CANNOT_OPEN_DRIVER = 201, XL_ERROR = 255,
};

struct Channel {
    uint8_t index = 0;
    // Access bits of the channel; CAN_Init picks a channel by overlap with the mask it is given.
    uint32_t mask = 0;
    uint32_t caps = 0;
    std::string name, transceiver;
};

// One open port. It owns its transport, so erasing it from the map also ends its link to the bus.
struct Port {
    Channel channel;
    bool initAccess = false;   // holds the channel (may change its rate)
    std::unique_ptr<kiv::can::CanTransport> transport;
};

// The state behind the exported functions. The mutex guards ports and nextPort, and the functions
// hold it while they use a port's transport.
struct Wrapper {
    kiv::drv::DriverControl control{"vbus:main"};
    std::mutex mutex;
    std::map<int32_t, Port> ports;
    // Only counts up, so a closed port's number is not handed out again, and 0 is never the first
    // handle.
    int32_t nextPort = 1;
};

// Created on first use and shared by all exported calls of the process.
Wrapper& wrapper()
{
    static Wrapper w;
    return w;
}

// Relies on the caller's buffer having 256 bytes: longer text is cut to 255 characters plus the
// NUL. A null buffer is accepted.
void setText(char* text, const std::string& s)
{
    if (text)
        std::snprintf(text, 256, "%s", s.c_str());
}

// The rate table of the family (bit/s to bit-timing code).
uint16_t codeOfRate(uint32_t rate)
{
    static const std::pair<uint32_t, uint16_t> table[] = {
        {1000000, 0x0014}, {800000, 0x0016}, {500000, 0x001C}, {250000, 0x011C}, {125000, 0x031C}, {100000, 0x432F},
        {83333, 0x4B14}, {50000, 0x472F}, {33333, 0x1D14}, {20000, 0x532F}, {10000, 0x672F}, {5000, 0x7F7F},
    };
    // Exact match only; 0 tells the callers that the rate is not supported.
    for (const auto& [r, c] : table)
        if (r == rate)
            return c;
    return 0;
}

// The driver library beside this one; nullptr when it cannot be loaded.
void* driverLibrary()
{
    // Kept after the first success. A failed load leaves it null, so the next call tries again.
    static void* handle = nullptr;
    if (handle)
        return handle;
    Dl_info info{};
    std::string dir;
    // Asks the loader for the path of the library that contains this very function, so the result
    // does not depend on the working directory.
    if (dladdr(reinterpret_cast<void*>(&driverLibrary), &info) && info.dli_fname) {
        dir = info.dli_fname;
        // Keeps the part up to the last slash: "/opt/a/libw.so" gives "/opt/a/". Without a slash,
        // npos + 1 wraps to 0, dir becomes empty and the loader's search path decides.
        dir = dir.substr(0, dir.find_last_of('/') + 1);
    }
    // RTLD_LOCAL keeps its symbols out of the global scope; both libraries export a
    // KIV_Driver_Control.
    handle = dlopen((dir + "libvxlapi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// Reads the list afresh on each call, so a change made through the driver's control shows at the
// next one. An empty list is a success with no channels; false means the driver library could not
// deliver one.
bool channels(std::vector<Channel>& out, char* text)
{
    out.clear();
    void* lib = driverLibrary();
    auto list = lib ? reinterpret_cast<int32_t (*)(char*, uint32_t)>(dlsym(lib, "KIV_XL_Channels")) : nullptr;
    char buf[8192] = {};
    // The call also fails when the list does not fit into buf, and that gets the same text.
    if (!list || list(buf, sizeof buf) != 0) {
        setText(text, "vxlapi: the XL driver cannot be opened");
        return false;
    }
    std::istringstream in(buf);
    std::string item;
    while (std::getline(in, item, ';')) {
        std::vector<std::string> f;
        std::istringstream fs(item);
        std::string x;
        while (std::getline(fs, x, ':'))
            f.push_back(x);
        // Skips incomplete items. "0:0x1:0x10000:A:B" has five fields, but "0:0x1:0x10000:A:"
        // yields only four, since getline gives no empty field at the end.
        if (f.size() < 5)
            continue;
        Channel c;
        // Base 0 accepts both decimal and 0x notation, so "0x10000" and "65536" mean the same.
        c.index = uint8_t(std::strtoul(f[0].c_str(), nullptr, 0));
        c.mask = uint32_t(std::strtoul(f[1].c_str(), nullptr, 0));
        c.caps = uint32_t(std::strtoul(f[2].c_str(), nullptr, 0));
        c.name = f[3];
        c.transceiver = f[4];
        out.push_back(c);
    }
    return true;
}

// The name under which a channel is held on the virtual bus. Lookup and claim must use the same
// one, or a running channel would not be noticed.
std::string deviceOf(const Channel& c) { return "vector:ch" + std::to_string(c.index); }

void putU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

} // namespace

KIV_DRIVER_EXPORT int32_t KIV_Driver_Control(const char* command) { return wrapper().control.command(command); }

// Needs a buffer of 5380 bytes, which the signature can't check. Fills in the head and up to 64
// channel entries.
KIV_DRIVER_EXPORT int16_t CAN_Config(uint8_t* config, char* text)
{
    int32_t code;
    // If a fault is set for this function, its code is returned in place of the real work; the
    // other exported CAN functions begin the same way.
    if (wrapper().control.fault("CAN_Config", code))
        return int16_t(code);
    if (!config)
        return XL_ERR_WRONG_PARAMETER;
    std::vector<Channel> list;
    if (!channels(list, text))
        return XL_ERR_CANNOT_OPEN_DRIVER;
    // Clears the gaps between the fields and the unused entries as well.
    std::memset(config, 0, 5380);
    const size_t count = list.size() > 64 ? 64 : list.size();
    config[0] = uint8_t(count);
    for (size_t i = 0; i < count; ++i) {
        const Channel& c = list[i];
        // Entry layout: index at 0, mask at 4, two 32-byte names at 8 and 40, capabilities at 72,
        // bus flag at 76, rate at 80. Vector_XL_Config() reads the same offsets.
        uint8_t* r = config + 4 + 84 * i;
        r[0] = c.index;
        putU32(r + 4, c.mask);
        std::snprintf(reinterpret_cast<char*>(r + 8), 32, "%s", c.name.c_str());
        std::snprintf(reinterpret_cast<char*>(r + 40), 32, "%s", c.transceiver.c_str());
        putU32(r + 72, c.caps);
        // A rate of 0 means nobody holds the channel. One held at 500 kbit/s gets flag 1 and rate
        // 500000.
        const uint32_t rate = kiv::can::VirtualBusClient::deviceBitRate(deviceOf(c));
        r[76] = rate > 0 ? 1 : 0;
        putU32(r + 80, rate);
    }
    return XL_SUCCESS;
}

// Opens a port on the first channel whose mask overlaps the given one. Success does not promise
// the requested rate: a channel held by another application is joined at that one's rate.
KIV_DRIVER_EXPORT int16_t CAN_Init(uint32_t rate, uint32_t mask, int32_t* port, char* text)
{
    Wrapper& w = wrapper();
    int32_t code;
    if (w.control.fault("CAN_Init", code))
        return int16_t(code);
    if (!port)
        return XL_ERR_WRONG_PARAMETER;
    std::vector<Channel> list;
    if (!channels(list, text))
        return XL_ERR_CANNOT_OPEN_DRIVER;
    const Channel* ch = nullptr;
    for (const Channel& c : list)
        if (c.mask & mask) {
            ch = &c;
            break;
        }
    if (!ch) {
        setText(text, "no channel of the access mask");
        return XL_ERR_INVALID_CHANNEL_MASK;
    }
    // The capability bit for CAN must be set; without it the result is 202, the wrong-bus-type
    // code of the back-end's text table.
    if (!(ch->caps & 0x10000)) {
        setText(text, "the channel cannot be activated for CAN");
        return 202;
    }
    const uint16_t wanted = codeOfRate(rate);
    if (wanted == 0) {
        setText(text, "bit rate not supported");
        return XL_ERR_WRONG_PARAMETER;
    }
    std::lock_guard lock(w.mutex);
    Port p;
    p.channel = *ch;
    std::string err;
    const std::string bus = w.control.transportOf(ch->index);
    // Passing the device name claims the channel, and success gives the port the right to change
    // the rate later.
    p.initAccess = kiv::drv::openTransport(p.transport, bus, wanted, deviceOf(*ch), "xl_driver_wrap", err);
    if (!p.initAccess) {
        // Held by another application: join at its rate, without init access.
        const uint16_t held = codeOfRate(kiv::can::VirtualBusClient::deviceBitRate(deviceOf(*ch)));
        // With no device name the port joins without a claim. If 500000 was asked for and the
        // holder runs at 250000, held is 0x011C. When held is 0 the second open is skipped and err
        // still has the reason from the first.
        if (held == 0 || !kiv::drv::openTransport(p.transport, bus, held, std::string(), "xl_driver_wrap", err)) {
            setText(text, err);
            return XL_ERR_HW_NOT_PRESENT;
        }
    }
    *port = w.nextPort++;
    // The port takes over the transport. The map is filled only now, so a failed open leaves no
    // entry behind.
    w.ports[*port] = std::move(p);
    return XL_SUCCESS;
}

// The mask parameter is ignored, as the port already stands for one channel. A message that can't
// be turned into a frame is refused before the port is looked up.
KIV_DRIVER_EXPORT int16_t CAN_Send(int32_t port, uint32_t, CAN_Message* msg, char* text)
{
    Wrapper& w = wrapper();
    int32_t code;
    if (w.control.fault("CAN_Send", code))
        return int16_t(code);
    kiv::can::CanFrame f;
    if (!msg || !kiv::drv::peakMessageToFrame(*msg, f))
        return XL_ERR_WRONG_PARAMETER;
    std::lock_guard lock(w.mutex);
    auto it = w.ports.find(port);
    if (it == w.ports.end())
        return XL_ERR_INVALID_PORT;
    switch (it->second.transport->send(f)) {
    case kiv::can::CanTransport::SendResult::Sent: return XL_SUCCESS;
    case kiv::can::CanTransport::SendResult::QueueFull:
        // A full queue may also come from a lost bus, so that is checked and reported before the
        // code goes back.
        kiv::drv::reportIfLost(*it->second.transport, "xl_driver_wrap");
        return XL_ERR_QUEUE_IS_FULL;
    default:
        kiv::drv::reportTransportError("xl_driver_wrap", *it->second.transport);
        setText(text, it->second.transport->errorText());
        return XL_ERROR;
    }
}

// Does not wait for a frame: with none pending it returns at once, and KIV_Driver_Wait is there
// for waiting.
KIV_DRIVER_EXPORT int16_t CAN_Receive(int32_t port, uint32_t, CAN_Message* msg, char*)
{
    Wrapper& w = wrapper();
    int32_t code;
    if (w.control.fault("CAN_Receive", code))
        return int16_t(code);
    if (!msg)
        return XL_ERR_WRONG_PARAMETER;
    std::lock_guard lock(w.mutex);
    auto it = w.ports.find(port);
    if (it == w.ports.end())
        return XL_ERR_INVALID_PORT;
    kiv::can::CanFrame f;
    // No frame means either an empty queue, code 10, or a lost bus, code 255; reportIfLost() tells
    // them apart.
    if (!it->second.transport->receive(f))
        return kiv::drv::reportIfLost(*it->second.transport, "xl_driver_wrap") ? XL_ERROR : XL_ERR_QUEUE_IS_EMPTY;
    kiv::drv::peakFrameToMessage(f, *msg);
    return XL_SUCCESS;
}

// Changes the rate by opening the port's transport again under the same port number, so the
// caller's handle stays valid on success.
KIV_DRIVER_EXPORT int16_t CAN_Baudrate(int32_t port, uint32_t, uint32_t rate, char* text)
{
    Wrapper& w = wrapper();
    int32_t code;
    if (w.control.fault("CAN_Baudrate", code))
        return int16_t(code);
    std::lock_guard lock(w.mutex);
    auto it = w.ports.find(port);
    if (it == w.ports.end())
        return XL_ERR_INVALID_PORT;
    Port& p = it->second;
    // A port that merely joined must not change the rate under the application that holds the
    // channel.
    if (!p.initAccess) {
        setText(text, "no init access to the channel: its rate is set by another application");
        return XL_ERR_INVALID_ACCESS;
    }
    const uint16_t c = codeOfRate(rate);
    if (c == 0) {
        setText(text, "bit rate not supported");
        return XL_ERR_WRONG_PARAMETER;
    }
    std::string err;
    // The old transport has to go first, since it still holds the device name that the new one
    // claims.
    p.transport.reset();
    if (!kiv::drv::openTransport(p.transport, w.control.transportOf(p.channel.index), c, deviceOf(p.channel),
                                 "xl_driver_wrap", err)) {
        setText(text, err);
        // The port has no transport any more, so it is removed; later calls with this number get
        // XL_ERR_INVALID_PORT, and a new CAN_Init is needed.
        w.ports.erase(it);
        return XL_ERR_HW_NOT_PRESENT;
    }
    return XL_SUCCESS;
}

KIV_DRIVER_EXPORT int16_t CAN_Close(int32_t port, char*)
{
    Wrapper& w = wrapper();
    int32_t code;
    if (w.control.fault("CAN_Close", code))
        return int16_t(code);
    std::lock_guard lock(w.mutex);
    // Erasing destroys the transport, which gives up the channel if this port held it. A second
    // close of the same port returns XL_ERR_INVALID_PORT.
    return w.ports.erase(port) ? XL_SUCCESS : XL_ERR_INVALID_PORT;
}

KIV_DRIVER_EXPORT int32_t KIV_Driver_Wait(int32_t port, int32_t timeoutMs)
{
    Wrapper& w = wrapper();
    std::lock_guard lock(w.mutex);
    auto it = w.ports.find(port);
    // 0 stands for an unknown port as well as for a wait that ended without success.
    return it != w.ports.end() && it->second.transport->wait(timeoutMs) ? 1 : 0;
}
