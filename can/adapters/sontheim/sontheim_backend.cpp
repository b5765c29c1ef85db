// Sontheim back-end.
#include "can/adapters/sontheim/sontheim_backend.h"
#include "can/adapters/driver_generation.h"
#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "can/can_access_port.h"
#include "can/can_error_text.h"
#include "can/can_globals.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"

#include <map>

#include <QTime>
#include <cstring>

namespace kiv::can::sontheim {

namespace {

using OpenFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, const char*, int32_t*);
using SetFn = int32_t (*)(int32_t, int32_t);
using MsgFn = int32_t (*)(int32_t, Sontheim_CMSG*, int32_t*);
using CloseFn = int32_t (*)(int32_t);

// Returned in place of a driver result when a driver function can't be resolved; sontheimTexts()
// has a text for it, so errorText() can show it like a real code.
constexpr int32_t kNotAvailable = -17;

// Looked up anew on each call and may be null, so callers test the result before using it.
DriverLibrary* lib() { return DriverLibrary::get(driverLibraryName(kSontheim)); }

// F must match the driver's real signature, since nothing checks the cast. The result is null when
// the library or the name is missing.
template <typename F>
F fn(const char* name)
{
    DriverLibrary* l = lib();
    return l ? l->fn<F>(name) : nullptr;
}

// The per-frame driver functions, resolved at an open and kept until a close.
struct Kept {
    DriverLibrary* lib = nullptr;
    MsgFn read = nullptr;
    MsgFn send = nullptr;
    // The driverGeneration() value at the time of resolving; once the two differ, the pointers
    // above count as stale.
    uint32_t generation = 0;
};
Kept gKept;

// Without a library the function pointers stay null, which read() and write() turn into
// kNotAvailable.
Kept resolveKept()
{
    Kept k;
    k.lib = lib();
    if (k.lib) {
        k.read = k.lib->fn<MsgFn>("canRead");
        k.send = k.lib->fn<MsgFn>("canSend");
    }
    // Read after the lookups, so a generation change that loading the library might cause is
    // already counted.
    k.generation = driverGeneration();
    return k;
}

// Falls back to a fresh lookup when the generation has moved on. That result is not stored: gKept
// is written only by start() and close().
Kept kept() { return gKept.generation == driverGeneration() ? gKept : resolveKept(); }

const std::map<int32_t, const char*>& sontheimTexts()
{
    // Built once, on the first call. The cast turns 0xFFFF0000 into -65536, the form in which a
    // signed driver result carries it.
    static const std::map<int32_t, const char*> t = {
        {0, "No error"},
        {-1, "Receive-Timeout"},
        {-2, "Transmit-Timeout"},
        {-3, "Error on CAN-Bus (Bus-Off)"},
        {-4, "No filter is enabled"},
        {-5, "Identifier already enabled"},
        {-6, "Identifier not enabled"},
        {-7, "Parameter is not valid or nullpinter detected"},
        {-8, "Not a valid handle. Call function canOpen at first."},
        {-9, "It was tried to open more than 512 handles"},
        {-10, "Error on initialising the hardware"},
        {-11, "Currently not used / reserved"},
        {-15, "Currently not used / reserved"},
        {-16, "Currently not used / reserved"},
        {-12, "A driver component is missing or failing"},
        {-13, "Baudrate already set by another handle. No rights (no owner) to change baudrate."},
        {-14, "Baudrate not set before"},
        {-17, "Net is not available. Maybe hardware is unplugged."},
        {-18, "Net does not exist. New nets (CAN interfaces) could be available in future versions."},
        {-19, "Maximum of ten filters already set for this handle"},
        {-20, "Maximum of ten filters already set for this handle"},
        {-21, "Windows-driver / DLL not installed"},
        {-22, "Handle is not allowed (not owner) to set baudrate. Please take a look at function canSetBaudrateForce."},
        {-23, "Installed firmware not working with this API version."},
        {-24, "Automatic firmware-upgrade has detected an invalid firmware (checksum mismatch). Installed firmware is not working with windows (RMos FW on PowerPCI)"},
        {-25, "Firmware-upgrade failed."},
        {-26, "Hardware is not longer supported."},
        {-27, "Opening a file failed."},
        {-100, "Getting device information failed (PowerPCI & PC104)"},
        {-101, "Resource issue (PowerPCI & PC104)"},
        {-103, "Resource issue (PowerPCI & PC104)"},
        {-102, "Resource issue, no interrupt (PowerPCI & PC104)"},
        {-104, "Software-synchronisation failed. OS resource issue."},
        {-105, "Currently not used / reserved."},
        {-107, "Currently not used / reserved."},
        {-108, "Currently not used / reserved."},
        {-109, "Currently not used / reserved."},
        {-110, "Currently not used / reserved."},
        {-106, "Net not available (non plug & play)"},
        {-111, "Issues to communicate with windows-service"},
        {-112, "Not possible to initialize more channels."},
        {-113, "Passed pointer to variable too small"},
        {-114, "Only 16 bridge-filters can be set for one net. Limit is reached."},
        {-200, "Communication with hardware is not working properly. Hardware is not responding."},
        {-201, "More than 512 different process connected to API."},
        {int32_t(0xFFFF0000u), "Function is failing."},
        {0x0FFF0000, "Function is failing."},
    };
    return t;
}


int16_t gOpenChannel = 0;   // the channel the process's handle serves (its transport)

} // namespace

// Compares the full 32-bit value: 0x0014 gives 0, 0x011C gives 3, and 0x4B14 is not in the table
// and gives -1.
int baudIndex(int32_t code)
{
    // The position is the number handed to canSetBaudrate, so reordering entries changes the rate
    // that gets set. The loop bound must follow the table's length.
    static const int32_t codes[] = {0x0014, 0x0016, 0x001C, 0x011C, 0x031C, 0x432F, 0x472F, 0x532F};
    for (int i = 0; i < 8; ++i)
        if (codes[i] == code)
            return i;
    return -1;
}

// Returns 0 with the channel marked open, or 2 with errText filled. The driver's own code survives
// only inside that text.
int16_t start(int32_t code, int16_t channel, QString& errText)
{
    // Resolved before the open so that the frame calls after it find their functions without a
    // lookup by name.
    gKept = resolveKept();
    // Must precede Sontheim_Open(), which reads it through openChannel() to pick the transport.
    gOpenChannel = channel;
    const int32_t r = Sontheim_Open(int16_t(code));
    if (r != 0) {
        errText = QStringLiteral("Sontheim-Adapter Error Init: ") + QString::number(r) + QStringLiteral(" (") +
                  CAN_Error_Text(r, channel) + QLatin1Char(')');
        // Sontheim_Open() can fail after canOpen has delivered a handle, for instance at the baud
        // rate, so the handle is given back here. It is zeroed only when the driver confirms the
        // close.
        if (auto f = fn<CloseFn>("canClose"); f && f(gSontheimHandle) == 0)
            gSontheimHandle = 0;
        gCanChannelOpen[size_t(channel)] = 0;
        return 2;
    }
    // -1 marks the channel as open; baudChange() only tests for non-zero.
    gCanChannelOpen[size_t(channel)] = -1;
    return 0;
}

// Asks for one frame and returns the driver's code unchanged; a missing library or function gives
// kNotAvailable and leaves msg untouched.
int32_t read(CAN_Message& msg)
{
    auto f = kept().read;
    if (!f)
        return kNotAvailable;
    Sontheim_CMSG rec;
    // In and out: the room in rec on the way in, the number of records on the way out.
    int32_t count = 1;
    const int32_t r = f(gSontheimHandle, &rec, &count);
    // The count decides about the conversion, not r, so callers have to look at the returned code
    // before they use msg.
    if (count == 1)
        Sontheim_CMSG_To_Msg(msg, rec);
    return r;
}

// Converts msg to the driver's record and sends that single record; the driver's code is returned
// as it is.
int32_t write(CAN_Message& msg)
{
    auto f = kept().send;
    if (!f)
        return kNotAvailable;
    Sontheim_CMSG rec;
    Sontheim_Msg_To_CMSG(rec, msg);
    int32_t count = 1;
    return f(gSontheimHandle, &rec, &count);
}

int32_t close()
{
    // Marks the kept pointers as stale, so kept() resolves anew while driverGeneration() is not 0,
    // until the next start().
    gKept.generation = 0;
    if (!lib())
        return 0;
    auto f = fn<CloseFn>("canClose");
    // A missing canClose counts as success here and the handle is cleared, whereas baudChange()
    // treats it as kNotAvailable.
    const int32_t r = f ? f(gSontheimHandle) : 0;
    if (r == 0)
        gSontheimHandle = 0;
    return r;
}

// Changes the rate by closing the handle and opening it again, since Sontheim_Open() is where the
// rate is set. Returns 6 when the channel is not open.
int16_t baudChange(int32_t code, int16_t channel, QString& errText)
{
    if (!gCanChannelOpen[size_t(channel)])
        return 6;
    int32_t r = 0;
    // A handle of 0 means there is nothing to close, and r stays 0 so the open below still runs.
    if (gSontheimHandle != 0) {
        auto f = fn<CloseFn>("canClose");
        r = f ? f(gSontheimHandle) : kNotAvailable;
    }
    // Opens only after a successful close, because canOpen writes its handle over gSontheimHandle
    // and the old one would be lost.
    if (r == 0) {
        gOpenChannel = channel;
        r = Sontheim_Open(int16_t(code));
    }
    if (r != 0)
        errText = QStringLiteral("Sontheim-Adapter Error Baud-Change: ") + QString::number(r) + QStringLiteral(" (") +
                  CAN_Error_Text(r, channel) + QLatin1Char(')');
    gCanBaudCode = code;
    return int16_t(r);
}

// False when no library is loaded, as well as when the library's own wait reports false.
bool wait(int timeoutMs)
{
    DriverLibrary* l = kept().lib;
    return l && l->wait(gSontheimHandle, timeoutMs);
}

int16_t openChannel() { return gOpenChannel; }

// The second parameter is there to fit the operations table and plays no part in the lookup.
QString errorText(int32_t code, int16_t)
{
    const auto it = sontheimTexts().find(code);
    return it == sontheimTexts().end() ? hexNotAvailable(code) : QString::fromUtf8(it->second);
}

// Starts from the table of unavailable operations, so entries not set here keep the behaviour they
// have there. The lambdas drop the arguments that a single process-wide handle does not need.
AdapterOperations operations()
{
    AdapterOperations o = notAvailableOperations();
    o.start = [](int16_t, int32_t code, int16_t channel, QString& errText) { return start(code, channel, errText); };
    o.read = [](int16_t, int16_t, CAN_Message& msg) { return read(msg); };
    o.write = [](int16_t, int16_t, CAN_Message& msg) { return write(msg); };
    o.wait = [](int16_t, int16_t, int timeoutMs) { return wait(timeoutMs); };
    // The driver has no reset: the channel is closed and opened again.
    o.reset = [](int16_t, int16_t& channel, QString& errText) {
        // Goes through the general close and start, with the rate last stored in gCanBaudCode, so
        // the channel's bookkeeping is redone too.
        CAN_Interface_Close(channel);
        int32_t actual = 0;
        const int32_t r = CAN_Interface_Start(gCanBaudCode, channel, errText, actual);
        // In flash command mode no box is shown; the caller then has only errText and the result.
        if (r != 0 && !canAccessPort().flashCmdMode())
            kiv::prompt::msgBox(errText, kiv::prompt::Critical | kiv::prompt::OkOnly,
                                QStringLiteral("CAN_Interface_Reset"));
        return r;
    };
    o.close = [](int16_t, int16_t) { return close(); };
    o.baudChange = [](int16_t, int32_t code, int16_t, int16_t channel, QString& errText) {
        return baudChange(code, channel, errText);
    };
    o.errorText = errorText;
    return o;
}

} // namespace kiv::can::sontheim

using namespace kiv::can;

// Runs open, baud rate and filter mode in that order, each step only if the one before returned 0.
// The first failing code is the result.
int32_t Sontheim_Open(int16_t code)
{
    // Sent before canOpen so the library knows the transport for this net when it opens.
    if (DriverLibrary* l = sontheim::lib())
        l->control(QStringLiteral("transport %1 ").arg(gSontheimNetnumber) +
                   transportName(kSontheim, sontheim::openChannel()));
    auto open = sontheim::fn<sontheim::OpenFn>("canOpen");
    int32_t r = open ? open(gSontheimNetnumber, 0, 0, 10, 10, "", "", "", &gSontheimHandle) : -17;
    // A code without an index, such as 0x4B14, gives -107 whatever canOpen returned, and the rate
    // and filter steps are skipped.
    const int index = sontheim::baudIndex(code);
    if (index < 0)
        r = -107;
    if (r == 0) {
        auto setBaud = sontheim::fn<sontheim::SetFn>("canSetBaudrate");
        r = setBaud ? setBaud(gSontheimHandle, index) : -17;
        if (r == 0) {
            auto setFilter = sontheim::fn<sontheim::SetFn>("canSetFilterMode");
            r = setFilter ? setFilter(gSontheimHandle, 4) : -17;
        }
    }
    return r;
}

void Sontheim_Msg_To_CMSG(Sontheim_CMSG& out, const CAN_Message& in)
{
    out.id = in.ID;
    out.len = in.LEN;
    out.lost = 0;
    out.extended = in.MSGTYPE != 0 ? 1 : 0;
    out.remote = 0;
    // Copies all eight bytes whatever LEN says; the length field tells how many count.
    std::memcpy(out.data, in.DATA, 8);
    // Seconds since midnight, rounded: 43200600 ms, shortly after noon, becomes 43201.
    out.timestamp = int32_t(qRound(QTime::currentTime().msecsSinceStartOfDay() / 1000.0));
}

void Sontheim_CMSG_To_Msg(CAN_Message& out, const Sontheim_CMSG& in)
{
    out.ID = in.id;
    out.LEN = in.len;
    // The remote flag wins over the identifier kind, so a remote frame with an extended identifier
    // becomes MSGTYPE_RTR. An extended value other than 0 or 1 is reported as a status message.
    if (in.remote == 1)
        out.MSGTYPE = MSGTYPE_RTR;
    else if (in.extended == 0)
        out.MSGTYPE = MSGTYPE_STANDARD;
    else if (in.extended == 1)
        out.MSGTYPE = MSGTYPE_EXTENDED;
    else
        out.MSGTYPE = MSGTYPE_STATUS;
    std::memcpy(out.DATA, in.data, 8);
}
