// PCAN Light back-end.
#include "can/adapters/pcan_light/pcan_light_backend.h"
#include "can/adapters/driver_library.h"
#include "can/can_globals.h"
#include "shell/texts/lng.h"

namespace kiv::can::pcanlight {

namespace {

using InitFn = int32_t (*)(uint16_t, int32_t);
using VoidFn = int32_t (*)();
using MsgFn = int32_t (*)(CAN_Message*);

constexpr int32_t kErrUnknown = 0x10000;

DriverLibrary* lib(int16_t adapter) { return DriverLibrary::get(driverLibraryName(adapter)); }

int32_t callVoid(int16_t adapter, const char* name)
{
    DriverLibrary* l = lib(adapter);
    auto f = l ? l->fn<VoidFn>(name) : nullptr;
    return f ? f() : kErrUnknown;
}

int32_t callMsg(int16_t adapter, const char* name, CAN_Message& msg)
{
    DriverLibrary* l = lib(adapter);
    auto f = l ? l->fn<MsgFn>(name) : nullptr;
    return f ? f(&msg) : kErrUnknown;
}

int32_t init(int16_t adapter, int32_t code)
{
    DriverLibrary* l = lib(adapter);
    auto f = l ? l->fn<InitFn>("CAN_Init") : nullptr;
    return f ? f(uint16_t(code), 1) : kErrUnknown;
}

} // namespace

int16_t start(int16_t adapter, int32_t code, int16_t channel, QString& errText)
{
    if (DriverLibrary* l = lib(adapter))
        l->control(QStringLiteral("transport 0 ") + transportName(adapter, channel));
    init(adapter, code);
    if (callVoid(adapter, "CAN_Status") == kErrUnknown) {
        callVoid(adapter, "CAN_Close");
        errText = LNG_Get_Text(61);
        return 2;
    }
    gCanChannelOpen[size_t(channel)] = -1;
    return 0;
}

int32_t read(int16_t adapter, CAN_Message& msg) { return callMsg(adapter, "CAN_Read", msg); }

int32_t write(int16_t adapter, CAN_Message& msg) { return callMsg(adapter, "CAN_Write", msg); }

int32_t reset(int16_t adapter) { return callVoid(adapter, "CAN_ResetClient"); }

int32_t close(int16_t adapter) { return lib(adapter) ? callVoid(adapter, "CAN_Close") : 0; }

int32_t status(int16_t adapter) { return callVoid(adapter, "CAN_Status"); }

int16_t baudChange(int16_t adapter, int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText)
{
    if (channel < 0 || channel >= kCanChannelCount || !gCanChannelOpen[size_t(channel)]) {
        errText = QStringLiteral("Index ") + QString::number(channel) + LNG_Get_Text(136);
        return 6;
    }
    if (onlyIfDifferent == 1 && code == gCanBaudCode)
        return 0;
    callVoid(adapter, "CAN_Close");
    const int32_t r = init(adapter, code);
    gCanBaudCode = code;
    return r > 32767 ? 6 : int16_t(r);
}

bool wait(int16_t adapter, int timeoutMs)
{
    DriverLibrary* l = lib(adapter);
    return l && l->wait(0, timeoutMs);
}

} // namespace kiv::can::pcanlight
