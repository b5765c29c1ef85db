/*
 * Drives one Vector channel through a wrapper library whose functions are looked up by name for
 * each call. Starting reads the driver configuration to find the access mask of the chosen channel
 * and the rate it may already run at, then opens a port; frame, baud and wait calls use the port
 * handle and mask kept in globals, so a start must come first. Bit-timing codes are translated to
 * bit rates on the way in and back when a running channel dictates its own rate. The operations
 * table at the end exposes all this to the general CAN layer.
 */
#include "can/adapters/vector_xl/vector_xl_operations.h"

#include "can/adapters/adapter_families.h"
#include "can/adapters/driver_library.h"
#include "can/can_globals.h"
#include "shell/helpers/batch_exit.h"
#include "shell/helpers/text_trim.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"

#include <cstring>

#include <map>
#include <vector>

namespace kiv::can::vectorxl {

namespace {

const std::map<int32_t, const char*>& vectorTexts()
{
    // Built once, on the first call. The keys cover the codes that the wrapper library returns by
    // itself, and 201 also serves as kCannotOpenDriver.
    static const std::map<int32_t, const char*> t = {
        {0, "The driver call was successful."},
        {10, "The receive queue of the port is empty.\r\nThe user can proceed normally."},
        {11, "The transmit queue of a channel is full.\r\nThe transmit event will be lost."},
        {12, "The hardware is  busy  and  not  able to transmit an event at once."},
        {14, "Only used in the  MOST option to differ between the free- and 'MOST Analyses' library."},
        {101, "At least one parameter passed to the driver was wrong or invalid."},
        {111, "The driver attempted to access a channel with an invalid index."},
        {112, "The user made a call to a port specifying channel(s) for which he had not declared access at opening of the port."},
        {113, "The user called a port function whose execution must be online, but the port is offline."},
        {116, "The user called a function whose desired channels must be offline, but at least one channel is online."},
        {117, "The user called a feature which is not implemented."},
        {118, "The driver attempted to access a port by an invalid pointer or index."},
        {121, "The timeout condition occurred while waiting for the response event of  a command."},
        {129, "The hardware is not present (or could not be found) at a channel. This may occur with removable hardware or faulty hardware."},
        {201, "The attempt to load or open the driver failed. Reason could be the driver file which cannot be found, is already loaded or part of a previously unloaded driver."},
        {202, "The user called a function with the wrong bus type. (e.g. try to activate a LIN channel for CAN)."},
        {255, "An unspecified error occurred."},
    };
    return t;
}

} // namespace

namespace {

using ConfigFn = int16_t (*)(uint8_t*, char*);
using InitFn = int16_t (*)(uint32_t, uint32_t, int32_t*, char*);
using FrameFn = int16_t (*)(int32_t, uint32_t, CAN_Message*, char*);
using BaudFn = int16_t (*)(int32_t, uint32_t, uint32_t, char*);
using CloseFn = int16_t (*)(int32_t, char*);

constexpr int16_t kCannotOpenDriver = 201;

// Searched in both directions, so codes and rates must each stay unique. 0 may not appear in
// either column, as it means "not found", and a code above 0x7FFF would turn negative as int16_t
// and fail the "> 0" tests. The wrapper library has its own copy of these pairs, and a rate
// missing there is refused.
const std::pair<int16_t, int32_t> kRates[] = {
    {0x0014, 1000000}, {0x0016, 800000}, {0x001C, 500000}, {0x011C, 250000}, {0x031C, 125000}, {0x432F, 100000},
    {0x4B14, 83333}, {0x472F, 50000}, {0x1D14, 33333}, {0x532F, 20000}, {0x672F, 10000}, {0x7F7F, 5000},
};

// Needs both: the file passes Check_Dll and the library actually loads.
bool loadable(const QString& name) { return Check_Dll(DriverLibrary::pathOf(name)) != 0 && DriverLibrary::get(name); }

DriverLibrary* wrapper() { return DriverLibrary::get(wrapperLibraryName()); }

// Null when the wrapper library or the function is missing; callers then answer with
// kCannotOpenDriver.
template <typename F>
F fn(const char* name)
{
    DriverLibrary* l = wrapper();
    return l ? l->fn<F>(name) : nullptr;
}

// The text before the buffer's first NUL.
QString bufferText(const char* buf) { return Trim_Nul(QString::fromLatin1(buf, int(strnlen(buf, 256)))); }

// The unsigned cast keeps a negative code from being printed with a minus sign.
QString codeHex(int32_t code) { return Hex8(QString::number(uint32_t(code), 16).toUpper(), 4); }

// Copies the bytes instead of casting the pointer, so p needs no alignment. The value is taken in
// the machine's own byte order, as the wrapper writes it.
uint32_t u32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The code the channel really runs at, which differs from the requested one after joining a
// running channel. It is 0 when that channel's rate has no code.
int32_t gActualCode = 0;

// Returns 0 with the channel marked open, or 2 with errText set. After a success errText may still
// hold a note about the rate, so a non-empty text is no sign of failure.
int16_t start(int32_t code, int16_t channel, QString& errText)
{
    gActualCode = code;
    if (!loadable(wrapperLibraryName())) {
        errText = LNG_Get_Text(137) + QStringLiteral("XL_Driver_Wrap.dll") + LNG_Get_Text(138);
        return 2;
    }
    const int32_t rate = Baudcode_To_Bitrate(int16_t(code));
    if (rate == 0) {
        errText = LNG_Get_Text(144) + codeHex(code);
        return 2;
    }
    // Cleared first, so a mask from an earlier start can't pass for the result of the search
    // below.
    gXlAccessMask = 0;
    XL_Channel_List list;
    QString configText;
    // A failed configuration read does not end the start: its text goes to configText, and the
    // fallback mask below is used.
    if (Vector_XL_Config(list, configText) == 0) {
        for (int i = 0; i < list.Count; ++i) {
            const XL_Channel_Info& c = list.Channels[size_t(i)];
            // Matches the channel's own index, not its position in the list.
            if (c.ChannelIndex != gVectorChannelIndex)
                continue;
            gXlAccessMask = int32_t(c.ChannelMask);
            // Someone already runs the channel, so its rate applies instead of the requested one.
            // With 500 kbit/s requested and 250000 reported, gActualCode becomes 0x011C and the
            // note names 250. A rate without a code gives 0 and the other note.
            if (c.IsOnBus == 1) {
                gActualCode = Bitrate_To_Baudcode(int32_t(c.BitRate));
                if (gActualCode > 0)
                    errText = LNG_Get_Text(140) + QString::number(c.BitRate / 1000) + LNG_Get_Text(141);
                else
                    errText = LNG_Get_Text(142) + QString::number(c.BitRate) + LNG_Get_Text(143);
            }
        }
    }
    // Channel not found or configuration unreadable: fall back to the lowest mask bit.
    if (gXlAccessMask == 0)
        gXlAccessMask = 1;
    // Has to reach the wrapper before CAN_Init, which picks the transport by channel index.
    if (DriverLibrary* l = wrapper())
        l->control(QStringLiteral("transport %1 ").arg(gVectorChannelIndex) + transportName(kVectorXl, 0));
    char buf[256] = {};
    auto init = fn<InitFn>("CAN_Init");
    int32_t port = 0;
    const int16_t r = init ? init(uint32_t(rate), uint32_t(gXlAccessMask), &port, buf) : kCannotOpenDriver;
    gXlPortHandle = port;
    if (r == 0) {
        gCanChannelOpen[size_t(channel)] = -1;
        // Stores the real code, so that a later baudChange() with onlyIfDifferent compares against
        // the rate in use.
        gCanApiClients[size_t(channel)].BaudCode = gActualCode > 0 ? gActualCode : code;
        // Keeps the note about a running channel; the wrapper's text is used only when there is
        // none.
        if (errText.isEmpty())
            errText = bufferText(buf);
        return 0;
    }
    // Replaces any note about a running channel with the reason for the failure.
    errText = bufferText(buf);
    char closeBuf[256] = {};
    if (auto close = fn<CloseFn>("CAN_Close"))
        close(gXlPortHandle, closeBuf);
    return 2;
}

// Receive and send share one signature, so the name alone selects the direction. The wrapper's
// code is passed on as it is, for example 10 for an empty queue, and its text is dropped because
// errorText() can supply one.
int32_t frameCall(const char* name, CAN_Message& msg)
{
    char buf[256] = {};
    auto f = fn<FrameFn>(name);
    return f ? f(gXlPortHandle, uint32_t(gXlAccessMask), &msg, buf) : kCannotOpenDriver;
}

// Returns 6 without calling the wrapper when either library can't be loaded, otherwise the
// wrapper's own code.
int32_t close()
{
    if (!loadable(driverLibraryName(kVectorXl)) || !loadable(wrapperLibraryName()))
        return 6;
    char buf[256] = {};
    auto f = fn<CloseFn>("CAN_Close");
    return f ? f(gXlPortHandle, buf) : kCannotOpenDriver;
}

// Changes the rate on the open port without a restart. 6 means a closed channel or a code without
// a rate; other non-zero results come from the wrapper.
int16_t baudChange(int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText)
{
    if (!gCanChannelOpen[size_t(channel)]) {
        errText = LNG_Get_Text(115) + QString::number(channel) + LNG_Get_Text(116);
        return 6;
    }
    CAN_Api_Client& slot = gCanApiClients[size_t(channel)];
    // With 1 in onlyIfDifferent, a request for 0x001C on a channel already at 0x001C ends here
    // without touching the bus.
    if (onlyIfDifferent == 1 && code == slot.BaudCode)
        return 0;
    const int32_t rate = Baudcode_To_Bitrate(int16_t(code));
    if (rate == 0) {
        errText = LNG_Get_Text(139) + codeHex(code);
        return 6;
    }
    char buf[256] = {};
    auto f = fn<BaudFn>("CAN_Baudrate");
    const int16_t r = f ? f(gXlPortHandle, uint32_t(gXlAccessMask), uint32_t(rate), buf) : kCannotOpenDriver;
    // The new code is recorded only once the wrapper has accepted it, so a refused change leaves
    // the stored codes as they were.
    if (r == 0) {
        slot.BaudCode = code;
        gCanBaudCode = code;
        return 0;
    }
    errText = bufferText(buf);
    return r;
}

} // namespace

QString wrapperLibraryName() { return adapterFamily(kVectorXl)->wrapperLibrary; }

QString errorText(int32_t code, int16_t)
{
    const auto it = vectorTexts().find(code);
    return it == vectorTexts().end() ? QStringLiteral("n/a (") + QString::number(code) + QLatin1Char(')')
                                     : QString::fromUtf8(it->second);
}

// Entries not set here keep the behaviour of notAvailableOperations(). The lambdas drop the
// arguments that have no meaning for a single process-wide port.
AdapterOperations operations()
{
    AdapterOperations o = notAvailableOperations();
    o.start = [](int16_t, int32_t code, int16_t channel, QString& errText) { return start(code, channel, errText); };
    o.read = [](int16_t, int16_t, CAN_Message& msg) { return frameCall("CAN_Receive", msg); };
    o.write = [](int16_t, int16_t, CAN_Message& msg) { return frameCall("CAN_Send", msg); };
    o.wait = [](int16_t, int16_t, int timeoutMs) {
        DriverLibrary* l = wrapper();
        return l && l->wait(gXlPortHandle, timeoutMs);
    };
    // Nothing is done to the port; success is reported so callers can carry on.
    o.reset = [](int16_t, int16_t&, QString&) { return int32_t(0); };
    o.close = [](int16_t, int16_t) { return close(); };
    o.baudChange = [](int16_t, int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText) {
        return baudChange(code, onlyIfDifferent, channel, errText);
    };
    o.errorText = errorText;
    // Tells the caller which code is in force: the joined channel's if known, else the requested
    // one.
    o.actualCode = [](int32_t requested) { return gActualCode > 0 ? gActualCode : requested; };
    return o;
}

} // namespace kiv::can::vectorxl

using namespace kiv::can;
using namespace kiv::can::vectorxl;

// For example 0x011C gives 250000; 0 means the code is not in the table.
int32_t Baudcode_To_Bitrate(int16_t code)
{
    for (const auto& [c, r] : kRates)
        if (c == code)
            return r;
    return 0;
}

// Needs an exact match: 83333 gives 0x4B14, while 83000 gives 0.
int16_t Bitrate_To_Baudcode(int32_t bitRate)
{
    for (const auto& [c, r] : kRates)
        if (r == bitRate)
            return c;
    return 0;
}

int16_t Vector_XL_Config(XL_Channel_List& list, QString& errText)
{
    // Emptied first, so each error return below leaves a list without channels.
    list.Count = 0;
    if (!loadable(driverLibraryName(kVectorXl))) {
        errText = QStringLiteral("vxlapi.dll") + LNG_Get_Text(134);
        return 2;
    }
    if (!loadable(wrapperLibraryName())) {
        errText = QStringLiteral("XL_Driver_Wrap.dll") + LNG_Get_Text(135);
        return 2;
    }
    // A 4-byte head and 64 entries of 84 bytes: 4 + 64 * 84 = 5380. The wrapper clears and fills
    // the full size, so the buffer may not be smaller.
    std::vector<uint8_t> record(5380, 0);
    char buf[256] = {};
    auto config = fn<ConfigFn>("CAN_Config");
    const int16_t r = config ? config(record.data(), buf) : kCannotOpenDriver;
    if (r != 0) {
        errText = bufferText(buf);
        return r;
    }
    // The cap protects both the 64-entry array and the record from a larger count byte.
    list.Count = record[0] > 64 ? 64 : record[0];
    for (int i = 0; i < list.Count; ++i) {
        // Entry 1 starts at 4 + 84 = 88, so its mask is at 92. These offsets must stay in step
        // with the ones CAN_Config writes in the wrapper.
        const uint8_t* p = record.data() + 4 + 84 * i;
        XL_Channel_Info& c = list.Channels[size_t(i)];
        c.ChannelIndex = p[0];
        c.ChannelMask = u32(p + 4);
        // Bounded by the 32-byte field, so a name that fills it without a NUL does not run into
        // the next one.
        c.Name = QString::fromLatin1(reinterpret_cast<const char*>(p + 8), int(strnlen(reinterpret_cast<const char*>(p + 8), 32)));
        c.TransceiverName = QString::fromLatin1(reinterpret_cast<const char*>(p + 40), int(strnlen(reinterpret_cast<const char*>(p + 40), 32)));
        c.BusCapabilities = u32(p + 72);
        c.IsOnBus = p[76];
        c.BitRate = u32(p + 80);
    }
    return 0;
}
