// PCAN-Basic driver library: channels chosen by handle, the CAN_Message record taken
// as it stands, error texts in German (7) and English (9).
#include "can/can_message.h"
#include "can/adapters/driver_support.h"
#include "can/transport/make_transport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

namespace kiv::drv::pcanbasic {

// The values overlap bitwise from 0x400 upwards: ERR_ILLHW (0x1400) contains the bit of
// ERR_HWINUSE (0x400). Compare such codes as whole numbers; a mask works only for the low
// single-bit states.
enum : int32_t {
    ERR_OK = 0x00000,
    ERR_XMTFULL = 0x00001,
    ERR_OVERRUN = 0x00002,
    ERR_BUSLIGHT = 0x00004,
    ERR_BUSHEAVY = 0x00008,
    ERR_BUSOFF = 0x00010,
    ERR_QRCVEMPTY = 0x00020,
    ERR_QOVERRUN = 0x00040,
    ERR_QXMTFULL = 0x00080,
    ERR_REGTEST = 0x00100,
    ERR_NODRIVER = 0x00200,
    ERR_HWINUSE = 0x00400,
    ERR_NETINUSE = 0x00800,
    ERR_ILLHW = 0x01400,
    ERR_ILLNET = 0x01800,
    ERR_ILLCLIENT = 0x01C00,
    ERR_RESOURCE = 0x02000,
    ERR_ILLPARAMTYPE = 0x04000,
    ERR_ILLPARAMVAL = 0x08000,
    ERR_UNKNOWN = 0x10000,
    ERR_ILLDATA = 0x20000,
    ERR_INITIALIZE = 0x4000000,
    ERR_ILLOPERATION = 0x8000000,
};

constexpr uint8_t PARAM_CHANNEL_CONDITION = 13;
// The values CAN_GetValue writes for a handle. The back-end lists 1 and 2 and passes over 0.
constexpr uint32_t CHANNEL_UNAVAILABLE = 0, CHANNEL_AVAILABLE = 1, CHANNEL_OCCUPIED = 2;

// An entry can exist without a transport: a failed open leaves one behind to hold its reason. A
// null transport therefore means not initialized, and code has to go through initialized() instead
// of testing for the map entry.
struct Channel {
    std::unique_ptr<kiv::can::CanTransport> transport;
    // What CAN_GetStatus reports while there is no transport; a failed CAN_Initialize replaces it
    // with ERR_HWINUSE or ERR_RESOURCE.
    int32_t initError = ERR_INITIALIZE;
};

// The state shared by the exported functions. The mutex guards the channels map and the transports
// in it. Unless a control command changes the hardware list, the two handles 0x51 and 0x52 are
// present.
struct Driver {
    DriverControl control{"vbus:main"};
    std::map<uint16_t, Channel> channels;
    std::mutex mutex;
    Driver() { control.setDefaultHardware("0x51,0x52"); }
};

// Built on the first call, whichever exported function that is, so no separate set-up call is
// needed.
Driver& driver()
{
    static Driver d;
    return d;
}

// Parsed anew on each call, so a changed hardware list counts from the next call on. Base 0
// accepts hexadecimal and decimal: "0x51,0x52" gives 81 and 82. Empty items are skipped.
std::set<uint16_t> presentHandles()
{
    std::set<uint16_t> out;
    std::stringstream in(driver().control.hardware());
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            out.insert(uint16_t(std::strtol(item.c_str(), nullptr, 0)));
    return out;
}

// CAN_Initialize opens the transport under this name and CAN_GetValue asks whether the same name
// is held, so both have to build it here. Handle 0x51 gives "pcanbasic:0x51".
std::string deviceName(uint16_t handle)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "pcanbasic:0x%02X", handle);
    return buf;
}

struct ErrorText { int32_t code; const char* de; const char* en; };
// CAN_GetErrorText looks for an exact match, so a combination of codes such as 0x3 has no entry
// and gets the undefined text.
constexpr ErrorText kTexts[] = {
    {ERR_OK, "Kein Fehler", "No error"},
    {ERR_XMTFULL, "Der Sendepuffer des CAN-Controllers ist voll", "The transmit buffer in CAN controller is full"},
    {ERR_OVERRUN, "Der CAN-Controller wurde zu spät gelesen", "The CAN controller was read too late"},
    {ERR_BUSLIGHT, "Busfehler: Ein Fehlerzähler hat die Warngrenze erreicht", "Bus error: an error counter reached the 'light' limit"},
    {ERR_BUSHEAVY, "Busfehler: Ein Fehlerzähler hat die Grenze 'heavy' erreicht", "Bus error: an error counter reached the 'heavy' limit"},
    {ERR_BUSOFF, "Busfehler: Der CAN-Controller ist im Zustand 'Bus-Off'", "Bus error: the CAN controller is in bus-off state"},
    {ERR_QRCVEMPTY, "Die Empfangswarteschlange ist leer", "Receive queue is empty"},
    {ERR_QOVERRUN, "Die Empfangswarteschlange wurde zu spät gelesen", "Receive queue was read too late"},
    {ERR_QXMTFULL, "Die Sendewarteschlange ist voll", "Transmit queue is full"},
    {ERR_REGTEST, "Registertest des Controllers fehlgeschlagen", "Test of the CAN controller hardware registers failed (no hardware found)"},
    {ERR_NODRIVER, "Der Treiber ist nicht geladen", "Driver not loaded"},
    {ERR_HWINUSE, "Die Hardware wird bereits von einem anderen Programm benutzt", "Hardware already in use by another application"},
    {ERR_NETINUSE, "Ein Client ist bereits mit dem Netz verbunden", "A client is already connected to the net"},
    {ERR_ILLHW, "Das Hardware-Handle ist ungültig", "Hardware handle is invalid"},
    {ERR_ILLNET, "Das Netz-Handle ist ungültig", "Net handle is invalid"},
    {ERR_ILLCLIENT, "Das Client-Handle ist ungültig", "Client handle is invalid"},
    {ERR_RESOURCE, "Eine Ressource (Warteschlange, Client, Verbindung zum Bus) konnte nicht erzeugt werden",
     "Resource (FIFO, client, bus connection) cannot be created"},
    {ERR_ILLPARAMTYPE, "Ungültiger Parameter", "Invalid parameter"},
    {ERR_ILLPARAMVAL, "Ungültiger Parameterwert", "Invalid parameter value"},
    {ERR_UNKNOWN, "Unbekannter Fehler", "Unknown error"},
    {ERR_ILLDATA, "Ungültige Daten", "Invalid data, function, or action"},
    {ERR_INITIALIZE, "Der Kanal ist nicht initialisiert", "Channel is not initialized"},
    {ERR_ILLOPERATION, "Ungültige Operation", "Invalid operation"},
};


// Call with the mutex held. The pointer stays valid until the entry is erased, as adding other
// entries to a std::map does not move it.
Channel* initialized(uint16_t handle)
{
    auto it = driver().channels.find(handle);
    return it != driver().channels.end() && it->second.transport ? &it->second : nullptr;
}

} // namespace kiv::drv::pcanbasic

using namespace kiv::drv::pcanbasic;

// Time stamp of a received message (discarded by the caller).
struct TPCANTimestamp {
    uint32_t millis;
    uint16_t millis_overflow;
    uint16_t micros;
};

KIV_DRIVER_EXPORT int32_t KIV_Driver_Control(const char* command) { return driver().control.command(command); }

// Opens the transport assigned to the handle at the given bit timing. Only the first two arguments
// are used. The back-end judges an open by a later CAN_GetStatus, so the reason for a failure is
// stored as well as returned.
KIV_DRIVER_EXPORT int32_t CAN_Initialize(uint16_t channel, uint16_t btr0btr1, uint8_t hwType, uint32_t ioPort,
                                         uint16_t interrupt)
{
    Driver& d = driver();
    int32_t code;
    // A fault set through the control object replaces the whole call: its code is returned before
    // any state is read or changed. The other exported functions that take this step do it first
    // for the same reason.
    if (d.control.fault("CAN_Initialize", code))
        return code;
    // The back-end answers this code by choosing another channel, so it has to stay distinct from
    // the failures of a present handle.
    if (!presentHandles().count(channel))
        return ERR_ILLHW;
    std::lock_guard lock(d.mutex);
    // Creates the entry if there is none, which gives a failed open a place to store its code.
    Channel& c = d.channels[channel];
    // An open channel is left untouched; changing the rate takes a CAN_Uninitialize first.
    if (c.transport)
        return ERR_ILLOPERATION;
    std::string err;
    if (!kiv::drv::openTransport(c.transport, d.control.transportOf(channel), btr0btr1, deviceName(channel),
                                 "pcanbasic", err)) {
        // Told apart by the wording of the error text alone. If that phrase changes where the text
        // is made, a busy device is reported as ERR_RESOURCE.
        const bool busy = err.find("held by another") != std::string::npos;
        return c.initError = busy ? ERR_HWINUSE : ERR_RESOURCE;
    }
    c.initError = ERR_INITIALIZE;
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_Uninitialize(uint16_t channel)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("CAN_Uninitialize", code))
        return code;
    std::lock_guard lock(d.mutex);
    // Has to be read before the erase. The erase also removes an entry that holds only a failure
    // code, after which CAN_GetStatus is back to ERR_INITIALIZE.
    const bool wasInitialized = initialized(channel) != nullptr;
    d.channels.erase(channel);
    return wasInitialized ? ERR_OK : ERR_INITIALIZE;
}

KIV_DRIVER_EXPORT int32_t CAN_Reset(uint16_t channel)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("CAN_Reset", code))
        return code;
    std::lock_guard lock(d.mutex);
    Channel* c = initialized(channel);
    if (!c)
        return ERR_INITIALIZE;
    // Only the received frames are dropped; the channel stays open at its rate.
    c->transport->clearReceived();
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_GetStatus(uint16_t channel)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("CAN_GetStatus", code))
        return code;
    std::lock_guard lock(d.mutex);
    Channel* c = initialized(channel);
    if (!c) {
        // Separates a handle that was never opened, or was released, from one whose open failed
        // and left its reason.
        auto it = d.channels.find(channel);
        return it == d.channels.end() ? ERR_INITIALIZE : it->second.initError;
    }
    // A lost transport is reported as bus-off. The back-end's 0x1C mask includes that bit, so the
    // channel does not count as failed.
    if (!c->transport->isOpen())
        return ERR_BUSOFF;
    const int32_t bus = kiv::drv::busConditionOf(*c->transport);
    // Only conditions 2 and 3 are passed on; other values are reported as ERR_OK.
    return bus == 3 ? ERR_BUSOFF : bus == 2 ? ERR_BUSHEAVY : ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_Read(uint16_t channel, CAN_Message* msg, TPCANTimestamp* timestamp)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("CAN_Read", code))
        return code;
    if (!msg)
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(d.mutex);
    Channel* c = initialized(channel);
    if (!c)
        return ERR_INITIALIZE;
    kiv::can::CanFrame f;
    if (!c->transport->receive(f)) {
        kiv::drv::reportIfLost(*c->transport, "pcanbasic");
        // Nothing received has two meanings: an empty queue on an open transport, which is the
        // normal idle answer, or a transport that has gone.
        return c->transport->isOpen() ? ERR_QRCVEMPTY : ERR_BUSOFF;
    }
    kiv::drv::peakFrameToMessage(f, *msg);
    // Receive times are not kept, so a caller that passes a record gets zeros; null is accepted.
    if (timestamp)
        *timestamp = TPCANTimestamp{};
    return ERR_OK;
}

KIV_DRIVER_EXPORT int32_t CAN_Write(uint16_t channel, CAN_Message* msg)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("CAN_Write", code))
        return code;
    kiv::can::CanFrame f;
    // Checked and converted before the lock is taken, so a bad record gives ERR_ILLPARAMVAL even
    // on a channel that is not initialized.
    if (!msg || !kiv::drv::peakMessageToFrame(*msg, f))
        return ERR_ILLPARAMVAL;
    std::lock_guard lock(d.mutex);
    Channel* c = initialized(channel);
    if (!c)
        return ERR_INITIALIZE;
    switch (c->transport->send(f)) {
    case kiv::can::CanTransport::SendResult::Sent: return ERR_OK;
    // Kept apart from the default case: the transport is still there and the same frame may be
    // sent again later.
    case kiv::can::CanTransport::SendResult::QueueFull:
        kiv::drv::reportIfLost(*c->transport, "pcanbasic");
        return ERR_QXMTFULL;
    default:
        kiv::drv::reportTransportError("pcanbasic", *c->transport);
        return ERR_BUSOFF;
    }
}

KIV_DRIVER_EXPORT int32_t CAN_GetValue(uint16_t channel, uint8_t parameter, void* buffer, uint32_t bufferLength)
{
    Driver& d = driver();
    int32_t code;
    if (d.control.fault("CAN_GetValue", code))
        return code;
    if (parameter != PARAM_CHANNEL_CONDITION)
        return ERR_ILLPARAMTYPE;
    // The condition is written as four bytes, so a shorter buffer is refused rather than partly
    // filled.
    if (!buffer || bufferLength < 4)
        return ERR_ILLPARAMVAL;
    uint32_t condition = CHANNEL_UNAVAILABLE;
    if (presentHandles().count(channel)) {
        std::lock_guard lock(d.mutex);
        if (initialized(channel)) {
            condition = CHANNEL_OCCUPIED;
        } else {
            // A channel not opened here may still be held elsewhere. A temporary transport is made
            // only to ask for that; if none can be made, or the answer is not 1, the handle counts
            // as available.
            auto t = kiv::can::makeTransport(d.control.transportOf(channel), nullptr);
            condition = t && t->deviceHeld(deviceName(channel)) == 1 ? CHANNEL_OCCUPIED : CHANNEL_AVAILABLE;
        }
    }
    // Copied bytewise because the caller's buffer is untyped and need not be aligned for a
    // uint32_t.
    std::memcpy(buffer, &condition, 4);
    return ERR_OK;
}

// The buffer has to hold 256 bytes, as the back-end's does; its size is not passed. Language 7
// selects German and any other value English.
KIV_DRIVER_EXPORT int32_t CAN_GetErrorText(int32_t error, uint16_t language, char* buffer)
{
    if (!buffer)
        return ERR_ILLPARAMVAL;
    const bool german = language == 0x07;
    for (const ErrorText& t : kTexts) {
        if (t.code == error) {
            std::snprintf(buffer, 256, "%s", german ? t.de : t.en);
            return ERR_OK;
        }
    }
    // The buffer is filled although the result is an error: 0x3 in English gives "Undefined error
    // (0x3)". A caller that shows the text without testing the result still has something to show.
    std::snprintf(buffer, 256, german ? "Undefinierter Fehler (0x%X)" : "Undefined error (0x%X)", unsigned(error));
    return ERR_ILLPARAMVAL;
}

KIV_DRIVER_EXPORT int32_t KIV_Driver_Wait(int32_t channel, int32_t timeoutMs)
{
    Driver& d = driver();
    // Held for the whole wait, so CAN_Uninitialize cannot destroy the transport while it is in
    // use.
    std::lock_guard lock(d.mutex);
    Channel* c = initialized(uint16_t(channel));
    return c && c->transport->wait(timeoutMs) ? 1 : 0;
}

// The bus as the channel's controller sees it (busConditionOf), 0 when not open.
KIV_DRIVER_EXPORT int32_t KIV_Driver_Bus(int32_t channel)
{
    Driver& d = driver();
    std::lock_guard lock(d.mutex);
    Channel* c = initialized(uint16_t(channel));
    return c && c->transport->isOpen() ? kiv::drv::busConditionOf(*c->transport) : 0;
}

// Frames the channel lost since its open (overruns); the bus is not faulty for them.
KIV_DRIVER_EXPORT int32_t KIV_Driver_Lost(int32_t channel)
{
    Driver& d = driver();
    std::lock_guard lock(d.mutex);
    Channel* c = initialized(uint16_t(channel));
    // A handle that is not open answers 0, the same as an open one that has lost nothing.
    return c ? int32_t(c->transport->framesLost()) : 0;
}
