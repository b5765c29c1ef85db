// PCAN Light back-end.
#include "can/adapters/pcan_light/pcan_light_backend.h"
#include "can/adapters/driver_generation.h"
#include "can/adapters/driver_library.h"
#include "can/can_globals.h"
#include "shell/texts/lng.h"

#include <array>

namespace kiv::can::pcanlight {

namespace {

using InitFn = int32_t (*)(uint16_t, int32_t);
using VoidFn = int32_t (*)();
using MsgFn = int32_t (*)(CAN_Message*);

// Used for a missing library or function, and equal to the driver's own code for a missing or
// closed device, so start() needs only one test for all of these.
constexpr int32_t kErrUnknown = 0x10000;

// The driver functions of one device's library.
struct Fns {
    DriverLibrary* lib = nullptr;
    InitFn init = nullptr;
    VoidFn status = nullptr;
    VoidFn close = nullptr;
    VoidFn resetClient = nullptr;
    MsgFn read = nullptr;
    MsgFn write = nullptr;
};

// Looks up all functions without storing them. If the library is absent every pointer is null, and
// the callers turn that into kErrUnknown.
Fns resolve(int16_t adapter)
{
    Fns f;
    f.lib = DriverLibrary::get(driverLibraryName(adapter));
    if (!f.lib)
        return f;
    f.init = f.lib->fn<InitFn>("CAN_Init");
    f.status = f.lib->fn<VoidFn>("CAN_Status");
    f.close = f.lib->fn<VoidFn>("CAN_Close");
    f.resetClient = f.lib->fn<VoidFn>("CAN_ResetClient");
    f.read = f.lib->fn<MsgFn>("CAN_Read");
    f.write = f.lib->fn<MsgFn>("CAN_Write");
    return f;
}

// Kept from the last open of each device (USB, PCI) until its close.
struct Kept {
    Fns fns;
    // driverGeneration() at the last open; fns() uses the stored functions only while it still
    // matches, and close() sets it to 0.
    uint32_t generation = 0;
};
std::array<Kept, 2> gKept;

// Entry 1 is for kPcanPci; any other adapter number shares entry 0.
Kept& keptOf(int16_t adapter) { return gKept[adapter == kPcanPci ? 1 : 0]; }

// Returns a copy, so the functions stay usable after the kept entry is invalidated. If the
// generation differs, they are looked up again for this one call.
Fns fns(int16_t adapter)
{
    const Kept& k = keptOf(adapter);
    return k.generation == driverGeneration() ? k.fns : resolve(adapter);
}

int32_t call(VoidFn f) { return f ? f() : kErrUnknown; }

int32_t init(const Fns& f, int32_t code) { return f.init ? f.init(uint16_t(code), 1) : kErrUnknown; }

} // namespace

// Stores the functions, assigns the transport, initializes and then asks for the status, which
// alone decides between 0 and 2.
int16_t start(int16_t adapter, int32_t code, int16_t channel, QString& errText)
{
    Kept& k = keptOf(adapter);
    k.fns = resolve(adapter);
    k.generation = driverGeneration();
    const Fns& f = k.fns;
    // Sent before CAN_Init, which reads the assignment when it opens. The number is 0 because a
    // library serves a single device.
    if (f.lib)
        f.lib->control(QStringLiteral("transport 0 ") + transportName(adapter, channel));
    init(f, code);
    // Only kErrUnknown means that the device did not open. Bus-off or a heavily disturbed bus
    // still counts as open, so a channel can be started before the bus is in order.
    if (call(f.status) == kErrUnknown) {
        call(f.close);
        errText = LNG_Get_Text(61);
        return 2;
    }
    gCanChannelOpen[size_t(channel)] = -1;
    return 0;
}

int32_t read(int16_t adapter, CAN_Message& msg)
{
    const Fns f = fns(adapter);
    return f.read ? f.read(&msg) : kErrUnknown;
}

int32_t write(int16_t adapter, CAN_Message& msg)
{
    const Fns f = fns(adapter);
    return f.write ? f.write(&msg) : kErrUnknown;
}

int32_t reset(int16_t adapter) { return call(fns(adapter).resetClient); }

int32_t close(int16_t adapter)
{
    // Fetched before the generation is cleared, so the close goes through the stored functions
    // without a new lookup.
    const Fns f = fns(adapter);
    keptOf(adapter).generation = 0;
    return f.lib ? call(f.close) : 0;
}

int32_t status(int16_t adapter) { return call(fns(adapter).status); }

int16_t baudChange(int16_t adapter, int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText)
{
    if (channel < 0 || channel >= kCanChannelCount || !gCanChannelOpen[size_t(channel)]) {
        errText = QStringLiteral("Index ") + QString::number(channel) + LNG_Get_Text(136);
        return 6;
    }
    // The comparison is with the global rate, as this family keeps none per channel; only the
    // value 1 asks for it.
    if (onlyIfDifferent == 1 && code == gCanBaudCode)
        return 0;
    const Fns f = fns(adapter);
    call(f.close);
    const int32_t r = init(f, code);
    gCanBaudCode = code;
    // The result has to fit int16_t: 0x10 is passed on as 16, while kErrUnknown (65536) is above
    // 32767 and becomes 6.
    return r > 32767 ? 6 : int16_t(r);
}

bool wait(int16_t adapter, int timeoutMs)
{
    const Fns f = fns(adapter);
    return f.lib && f.lib->wait(0, timeoutMs);
}

// The table serves both devices, so the adapter number is passed through to select the library.
// The channel is dropped where the driver has no use for it, and error texts come from
// pcanCodeText() instead of the driver.
AdapterOperations operations()
{
    AdapterOperations o = notAvailableOperations();
    o.start = [](int16_t a, int32_t code, int16_t channel, QString& errText) { return start(a, code, channel, errText); };
    o.read = [](int16_t a, int16_t, CAN_Message& msg) { return read(a, msg); };
    o.write = [](int16_t a, int16_t, CAN_Message& msg) { return write(a, msg); };
    o.wait = [](int16_t a, int16_t, int timeoutMs) { return wait(a, timeoutMs); };
    o.reset = [](int16_t a, int16_t&, QString&) { return reset(a); };
    o.close = [](int16_t a, int16_t) { return close(a); };
    o.status = [](int16_t a, int16_t) { return status(a); };
    o.baudChange = baudChange;
    o.errorText = [](int32_t code, int16_t) { return pcanCodeText(code); };
    return o;
}

} // namespace kiv::can::pcanlight
