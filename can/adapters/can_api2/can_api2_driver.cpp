// CAN-API 2 driver library: named nets (read from the registry's service key of the
// device) and clients that connect to them. Nets and clients live in the virtual bus hub,
// so every process sees the same ones; each connected client of this process is a
// participant of its net's bus at the net's bit rate.
#include "can/adapters/driver_support.h"
#include "can/can_message.h"
#include "can/transport/virtual_bus_client.h"
#include "platform/registry/registry_store.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace kiv::drv::canapi2 {

enum : int32_t {
    ERR_OK = 0, ERR_BUSHEAVY = 0x8, ERR_QRCVEMPTY = 0x20, ERR_QXMTFULL = 0x80, ERR_BUSOFF = 0x10,
    ERR_NODRIVER = 0x200, ERR_NETINUSE = 0x800, ERR_ILLHW = 0x1400, ERR_ILLNET = 0x1800, ERR_ILLCLIENT = 0x1C00,
    ERR_RESOURCE = 0x2000, ERR_ILLPARAMTYPE = 0x4000, ERR_ILLPARAMVAL = 0x8000,
};

// This process's half of a client: the hub holds its name and connection, this struct the bus
// participant. net 0 means not connected, and code is the rate the transport was last asked to
// open at.
struct LocalClient {
    uint32_t net = 0;
    uint32_t code = 0;
    std::unique_ptr<kiv::can::CanTransport> transport;
};

struct Driver {
    DriverControl control{"vbus:main"};
    // Guards device and clients. The helpers below take no lock and count on the exported function
    // holding it; locking again inside one would deadlock, as the mutex is not recursive.
    std::mutex mutex;
    std::string device;                                      // selected by CAN_SetDeviceName
    // The device part of the key is in lower case, because CAN_SetDeviceName accepts a name in any
    // case and both spellings must find the same client.
    std::map<std::pair<std::string, uint32_t>, LocalClient> clients;   // (device, client handle)
};

Driver& driver()
{
    static Driver d;
    return d;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Empty fields between tabs are kept, but an empty text gives no field at all, which call() turns
// into ERR_RESOURCE.
std::vector<std::string> fields(const std::string& s)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, '\t'))
        out.push_back(item);
    return out;
}

// One command to the hub's state: the result code and the answer's values.
int32_t call(const std::string& command, std::vector<std::string>& values)
{
    std::string reply;
    values.clear();
    // When the hub cannot be reached, reply holds the reason instead of an answer, and it is
    // passed on as the transport error.
    if (kiv::can::VirtualBusClient::call(command, reply) != 0) {
        reportTransportError("canapi2", reply);
        return ERR_RESOURCE;
    }
    values = fields(reply);
    if (values.empty())
        return ERR_RESOURCE;
    const int32_t code = int32_t(std::strtol(values[0].c_str(), nullptr, 0));
    // The result code is taken off the front, so callers find the first real value at index 0. A
    // reply of 0, 3 and 20 returns 0 with the values 3 and 20.
    values.erase(values.begin());
    return code;
}

// Builds verb, selected device and arguments with tabs between them: "remove" for client 5 on
// PCAN_USB becomes remove, PCAN_USB, 5. The hub gets the device with each such command, so one
// must be selected first, and no argument may contain a tab.
std::string cmd(const char* verb, std::initializer_list<std::string> args)
{
    std::string s = std::string(verb) + "\t" + driver().device;
    for (const std::string& a : args)
        s += "\t" + a;
    return s;
}

// The nets of the registry's service key of the selected device, handed to the hub.
void loadNets()
{
    std::string command = "loadnets\t" + driver().device;
    const QString key = QStringLiteral("System\\CurrentControlSet\\Services\\") + QString::fromStdString(driver().device);
    // Values that are missing, not a string or shorter than three fields are passed over, so
    // numbers may have gaps. Net3 with "Motor,1,0x14" is sent as "3,Motor,1,20".
    for (int n = 1; n <= 32; ++n) {
        kiv::registry::Value v;
        if (kiv::registry::readValue(kiv::registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("Net%1").arg(n), v) != 0 ||
            v.type != kiv::registry::REG_SZ)
            continue;
        QString text = QString::fromLatin1(v.data);
        const int nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() < 3)
            continue;
        bool ok = false;
        // Base 0 accepts both decimal and 0x forms. A code that cannot be read is sent as 0.
        const uint code = parts[2].trimmed().toUInt(&ok, 0);
        command += "\t" + std::to_string(n) + "," + parts[0].toStdString() + "," +
                   std::to_string(parts[1].trimmed().toUInt()) + "," + std::to_string(ok ? code : 0);
    }
    std::vector<std::string> values;
    call(command, values);
}

bool knownDevice(const std::string& name)
{
    const std::string n = lower(name);
    return n == "pcan_usb" || n == "pcan_pci" || n == "pcan_pccard" || n == "pcan_1394";
}

// Opens the participant of a connected client at its net's rate.
int32_t openClient(LocalClient& c, uint32_t client)
{
    std::string err;
    // The bus is looked up by net number at this moment, so a choice of transport must reach the
    // control before the client connects.
    const std::string bus = driver().control.transportOf(int32_t(c.net));
    (void)client;
    if (!openTransport(c.transport, bus, uint16_t(c.code), std::string(), "canapi2", err))
        return ERR_RESOURCE;
    return ERR_OK;
}

// Gives nullptr for a client this process does not hold, even if the hub knows it. It uses find()
// so that a mere question adds no entry.
LocalClient* local(uint32_t client)
{
    auto it = driver().clients.find({lower(driver().device), client});
    return it == driver().clients.end() ? nullptr : &it->second;
}

// Clients of this process on nets whose rate changed follow the new rate.
void followRates()
{
    for (auto& [key, c] : driver().clients) {
        // Unconnected clients have no rate to follow, and commands carry the selected device, so
        // clients of other devices cannot be asked about here.
        if (c.net == 0 || key.first != lower(driver().device))
            continue;
        std::vector<std::string> v;
        if (call(cmd("netcode", {std::to_string(c.net)}), v) != 0 || v.empty())
            continue;
        const uint32_t code = uint32_t(std::strtoul(v[0].c_str(), nullptr, 10));
        // Only a changed rate opens the transport again; clients whose net kept its rate are left
        // undisturbed.
        if (code != c.code) {
            c.code = code;
            openClient(c, key.second);
        }
    }
}

// Returns from the enclosing function with a fault set through KIV_Driver_Control. It stands first
// in the calls that use it, so a set fault wins over argument checks and is returned without
// taking the driver's mutex.
#define KIV_FAULT(name)                                          \
    do {                                                         \
        int32_t faultCode;                                       \
        if (driver().control.fault(name, faultCode))             \
            return faultCode;                                    \
    } while (0)

} // namespace kiv::drv::canapi2

using namespace kiv::drv::canapi2;

KIV_DRIVER_EXPORT int32_t KIV_Driver_Control(const char* command)
{
    // The library reads net definitions from the registry itself, so it has to be told the folder.
    // "registry " has nine characters, and the path starts right after them.
    if (command && std::strncmp(command, "registry ", 9) == 0) {
        kiv::registry::setFolder(QString::fromUtf8(command + 9));
        return 0;
    }
    return driver().control.command(command);
}

KIV_DRIVER_EXPORT int32_t CAN_SetDeviceName(const char* name)
{
    KIV_FAULT("CAN_SetDeviceName");
    if (!name || !knownDevice(name))
        return ERR_NODRIVER;
    std::lock_guard lock(driver().mutex);
    // Holds for all later calls of the process, from whichever thread, until another name is set.
    // A refused name leaves the earlier choice in force.
    driver().device = name;
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_RegisterClient(const char* name, uint32_t, uint8_t* client)
{
    KIV_FAULT("CAN_RegisterClient");
    if (!name || !client)
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(driver().mutex);
    if (driver().device.empty())
        return ERR_NODRIVER;
    std::vector<std::string> v;
    const int32_t r = call(cmd("register", {name}), v);
    if (r != ERR_OK || v.empty())
        return r != ERR_OK ? r : ERR_RESOURCE;
    *client = uint8_t(std::strtoul(v[0].c_str(), nullptr, 10));
    // A fresh entry replaces an old one under the same handle, so no transport of an earlier
    // client survives when the hub gives a number out again.
    driver().clients[{lower(driver().device), *client}] = LocalClient{};
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_RemoveClient(uint8_t client)
{
    KIV_FAULT("CAN_RemoveClient");
    std::lock_guard lock(driver().mutex);
    std::vector<std::string> v;
    const int32_t r = call(cmd("remove", {std::to_string(client)}), v);
    // The local entry goes only when the hub agrees. Erasing it destroys the transport, which ends
    // this process's part in the bus.
    if (r == ERR_OK)
        driver().clients.erase({lower(driver().device), client});
    return r;
}

KIV_DRIVER_EXPORT int32_t CAN_ConnectToNet(uint8_t client, const char* netName, uint8_t* net)
{
    KIV_FAULT("CAN_ConnectToNet");
    if (!netName || !net)
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(driver().mutex);
    // Definitions may have been added or changed since the last call, so they are handed to the
    // hub before it looks up the net's name.
    loadNets();
    std::vector<std::string> v;
    const int32_t r = call(cmd("connect", {std::to_string(client), netName}), v);
    // A good answer has two values, the net's number and its rate code; both are needed to open
    // the participant.
    if (r != ERR_OK || v.size() < 2)
        return r != ERR_OK ? r : ERR_RESOURCE;
    *net = uint8_t(std::strtoul(v[0].c_str(), nullptr, 10));
    LocalClient& c = driver().clients[{lower(driver().device), client}];
    c.net = *net;
    c.code = uint32_t(std::strtoul(v[1].c_str(), nullptr, 10));
    if (openClient(c, client) != ERR_OK) {
        // The hub already counts the client as connected, so this is taken back when the
        // participant cannot open. Otherwise other processes would see a client on the net that
        // takes no part in the bus.
        call(cmd("disconnect", {std::to_string(client), std::to_string(*net)}), v);
        c.net = 0;
        return ERR_RESOURCE;
    }
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_DisconnectFromNet(uint8_t client, uint8_t net)
{
    KIV_FAULT("CAN_DisconnectFromNet");
    std::lock_guard lock(driver().mutex);
    std::vector<std::string> v;
    const int32_t r = call(cmd("disconnect", {std::to_string(client), std::to_string(net)}), v);
    if (r == ERR_OK)
        if (LocalClient* c = local(client)) {
            c->transport.reset();
            c->net = 0;
        }
    return r;
}

KIV_DRIVER_EXPORT int32_t CAN_GetClientParam(uint8_t client, int32_t param, void* buffer, uint32_t size)
{
    KIV_FAULT("CAN_GetClientParam");
    if (!buffer)
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(driver().mutex);
    std::vector<std::string> v;
    const int32_t r = call(cmd("clientparam", {std::to_string(client), std::to_string(param)}), v);
    if (r != ERR_OK)
        return r;
    const std::string value = v.empty() ? std::string() : v[0];
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, size);
    if (param == 3) {
        // At most size - 1 characters are copied into the zeroed buffer, so the text stays
        // terminated; a size of 0 copies nothing.
        std::memcpy(out, value.data(), std::min<size_t>(value.size(), size ? size - 1 : 0));
    } else {
        const uint32_t net = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        // The hub's answer is one net number, which becomes a flag at that index: net 3 sets byte
        // 3. 0 means no net and leaves all bytes zero.
        if (net > 0 && net < size)
            out[net] = 1;
    }
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_GetNetParam(uint8_t net, int32_t param, void* buffer, uint32_t size)
{
    KIV_FAULT("CAN_GetNetParam");
    if (!buffer)
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(driver().mutex);
    loadNets();
    std::vector<std::string> v;
    const int32_t r = call(cmd("netparam", {std::to_string(net), std::to_string(param)}), v);
    if (r != ERR_OK)
        return r;
    const std::string value = v.empty() ? std::string() : v[0];
    if (param == 7 || param == 19) {
        const uint32_t n = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        // Rate and hardware are written as four bytes whatever size says; callers in this program
        // pass 0 there, so the buffer must hold a uint32_t.
        std::memcpy(buffer, &n, 4);
        return ERR_OK;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, size);
    if (param == 3) {
        std::memcpy(out, value.data(), std::min<size_t>(value.size(), size ? size - 1 : 0));
        return ERR_OK;
    }
    std::istringstream in(value);
    std::string item;
    // A list such as "1,4" sets bytes 1 and 4. A handle that does not fit into size is left out,
    // so a caller needs 33 bytes to see client 32.
    while (std::getline(in, item, ',')) {
        const uint32_t h = uint32_t(std::strtoul(item.c_str(), nullptr, 10));
        if (h < size)
            out[h] = 1;
    }
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_SetNetParam(uint8_t net, int32_t param, uint32_t)
{
    KIV_FAULT("CAN_SetNetParam");
    if (param != 29)
        return ERR_ILLPARAMTYPE;
    std::lock_guard lock(driver().mutex);
    std::vector<std::string> v;
    return call(cmd("netparam", {std::to_string(net), "3"}), v);
}

KIV_DRIVER_EXPORT int32_t CAN_SetHwParam(uint8_t hw, int32_t param, uint32_t value)
{
    KIV_FAULT("CAN_SetHwParam");
    std::lock_guard lock(driver().mutex);
    loadNets();
    std::vector<std::string> v;
    // Rate codes are 16 bits wide, so the upper half of value is cut off before it is sent.
    const int32_t r = call(cmd("sethw", {std::to_string(hw), std::to_string(param), std::to_string(value & 0xFFFF)}), v);
    if (r == ERR_OK)
        followRates();
    return r;
}

KIV_DRIVER_EXPORT int32_t CAN_SetClientFilter(uint8_t client, uint8_t, int32_t, uint32_t, uint32_t)
{
    KIV_FAULT("CAN_SetClientFilter");
    std::lock_guard lock(driver().mutex);
    std::vector<std::string> v;
    return call(cmd("clientparam", {std::to_string(client), "3"}), v);
}

KIV_DRIVER_EXPORT int32_t CAN_RemoveNet(uint8_t net)
{
    KIV_FAULT("CAN_RemoveNet");
    std::lock_guard lock(driver().mutex);
    loadNets();
    std::vector<std::string> v;
    return call(cmd("removenet", {std::to_string(net)}), v);
}

KIV_DRIVER_EXPORT int32_t CAN_RegisterNet(uint8_t net, const char* name, uint8_t hw, uint16_t code)
{
    KIV_FAULT("CAN_RegisterNet");
    if (!name)
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(driver().mutex);
    std::vector<std::string> v;
    return call(cmd("registernet", {std::to_string(net), name, std::to_string(hw), std::to_string(code)}), v);
}

KIV_DRIVER_EXPORT int32_t CAN_ResetClient(uint8_t client)
{
    KIV_FAULT("CAN_ResetClient");
    std::lock_guard lock(driver().mutex);
    LocalClient* c = local(client);
    if (!c)
        return ERR_ILLCLIENT;
    // Clears what this process has received and not yet read; the client stays registered and
    // connected. A client without a transport has nothing to clear and still gets ERR_OK.
    if (c->transport)
        c->transport->clearReceived();
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_Status(uint8_t hw)
{
    KIV_FAULT("CAN_Status");
    std::lock_guard lock(driver().mutex);
    (void)hw;
    // One client of the selected device with a bus error is enough for ERR_BUSHEAVY, whichever
    // hardware handle is given.
    for (auto& [key, c] : driver().clients)
        if (key.first == lower(driver().device) && c.transport && c.transport->busError())
            return ERR_BUSHEAVY;
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_Read(uint8_t client, CAN_Message* msg, uint8_t* net, uint32_t* rcvTime)
{
    KIV_FAULT("CAN_Read");
    if (!msg)
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(driver().mutex);
    LocalClient* c = local(client);
    if (!c)
        return ERR_ILLCLIENT;
    kiv::can::CanFrame f;
    if (!c->transport || !c->transport->receive(f)) {
        if (c->transport)
            kiv::drv::reportIfLost(*c->transport, "canapi2");
        // Tells a lost bus from a quiet one: a transport that has closed gives ERR_BUSOFF, while
        // an open one without a frame, or a client not yet connected, gives ERR_QRCVEMPTY.
        return c->transport && !c->transport->isOpen() ? ERR_BUSOFF : ERR_QRCVEMPTY;
    }
    kiv::drv::peakFrameToMessage(f, *msg);
    if (net)
        *net = uint8_t(c->net);
    if (rcvTime)
        *rcvTime = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch()).count());
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_Write(uint8_t client, uint8_t net, CAN_Message* msg, uint32_t)
{
    KIV_FAULT("CAN_Write");
    kiv::can::CanFrame f;
    if (!msg || !kiv::drv::peakMessageToFrame(*msg, f))
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(driver().mutex);
    LocalClient* c = local(client);
    if (!c)
        return ERR_ILLCLIENT;
    // A client sends only on the net it is connected to; an unconnected client or another net
    // number gives ERR_ILLNET.
    if (!c->transport || c->net != net)
        return ERR_ILLNET;
    switch (c->transport->send(f)) {
    case kiv::can::CanTransport::SendResult::Sent: return ERR_OK;
    // A full queue can pass, so it has its own code and a transport error is reported only if the
    // connection turns out to be lost. Other failures are reported at once and count as bus off.
    case kiv::can::CanTransport::SendResult::QueueFull:
        kiv::drv::reportIfLost(*c->transport, "canapi2");
        return ERR_QXMTFULL;
    default:
        kiv::drv::reportTransportError("canapi2", *c->transport);
        return ERR_BUSOFF;
    }
}

KIV_DRIVER_EXPORT int32_t KIV_Driver_Wait(int32_t client, int32_t timeoutMs)
{
    // The lock is held during the whole wait, which keeps another thread from removing the
    // transport meanwhile. Other calls that need the lock can therefore be held up for as long as
    // timeoutMs.
    std::unique_lock lock(driver().mutex);
    LocalClient* c = local(uint32_t(client));
    if (!c || !c->transport)
        return 0;
    return c->transport->wait(timeoutMs) ? 1 : 0;
}
