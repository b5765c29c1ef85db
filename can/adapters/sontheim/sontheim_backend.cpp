// Sontheim back-end.
#include "can/adapters/sontheim/sontheim_backend.h"
#include "can/adapters/driver_library.h"
#include "can/can_globals.h"
#include "can/can_status.h"
#include "shell/settings/settings.h"

#include <QTime>
#include <cstring>

namespace kiv::can::sontheim {

namespace {

using OpenFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, const char*, int32_t*);
using SetFn = int32_t (*)(int32_t, int32_t);
using MsgFn = int32_t (*)(int32_t, Sontheim_CMSG*, int32_t*);
using CloseFn = int32_t (*)(int32_t);

constexpr int32_t kNotAvailable = -17;

DriverLibrary* lib() { return DriverLibrary::get(driverLibraryName(kSontheim)); }

template <typename F>
F fn(const char* name)
{
    DriverLibrary* l = lib();
    return l ? l->fn<F>(name) : nullptr;
}

int16_t gOpenChannel = 0;   // the channel the process's handle serves (its transport)

} // namespace

int baudIndex(int32_t code)
{
    static const int32_t codes[] = {0x0014, 0x0016, 0x001C, 0x011C, 0x031C, 0x432F, 0x472F, 0x532F};
    for (int i = 0; i < 8; ++i)
        if (codes[i] == code)
            return i;
    return -1;
}

int16_t start(int32_t code, int16_t channel, QString& errText)
{
    gOpenChannel = channel;
    const int32_t r = Sontheim_Open(int16_t(code));
    if (r != 0) {
        errText = QStringLiteral("Sontheim-Adapter Error Init: ") + QString::number(r) + QStringLiteral(" (") +
                  CAN_Error_Text(r, channel) + QLatin1Char(')');
        if (auto f = fn<CloseFn>("canClose"); f && f(gSontheimHandle) == 0)
            gSontheimHandle = 0;
        gCanChannelOpen[size_t(channel)] = 0;
        return 2;
    }
    gCanChannelOpen[size_t(channel)] = -1;
    return 0;
}

int32_t read(CAN_Message& msg)
{
    auto f = fn<MsgFn>("canRead");
    if (!f)
        return kNotAvailable;
    Sontheim_CMSG rec;
    int32_t count = 1;
    const int32_t r = f(gSontheimHandle, &rec, &count);
    if (count == 1)
        Sontheim_CMSG_To_Msg(msg, rec);
    return r;
}

int32_t write(CAN_Message& msg)
{
    auto f = fn<MsgFn>("canSend");
    if (!f)
        return kNotAvailable;
    Sontheim_CMSG rec;
    Sontheim_Msg_To_CMSG(rec, msg);
    int32_t count = 1;
    return f(gSontheimHandle, &rec, &count);
}

int32_t close()
{
    if (!lib())
        return 0;
    auto f = fn<CloseFn>("canClose");
    const int32_t r = f ? f(gSontheimHandle) : 0;
    if (r == 0)
        gSontheimHandle = 0;
    return r;
}

int16_t baudChange(int32_t code, int16_t channel, QString& errText)
{
    if (!gCanChannelOpen[size_t(channel)])
        return 6;
    int32_t r = 0;
    if (gSontheimHandle != 0) {
        auto f = fn<CloseFn>("canClose");
        r = f ? f(gSontheimHandle) : kNotAvailable;
    }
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

bool wait(int timeoutMs)
{
    DriverLibrary* l = lib();
    return l && l->wait(gSontheimHandle, timeoutMs);
}

int16_t openChannel() { return gOpenChannel; }

} // namespace kiv::can::sontheim

using namespace kiv::can;

int32_t Sontheim_Open(int16_t code)
{
    if (DriverLibrary* l = sontheim::lib())
        l->control(QStringLiteral("transport %1 ").arg(gSontheimNetnumber) +
                   transportName(kSontheim, sontheim::openChannel()));
    auto open = sontheim::fn<sontheim::OpenFn>("canOpen");
    int32_t r = open ? open(gSontheimNetnumber, 0, 0, 10, 10, "", "", "", &gSontheimHandle) : -17;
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
    std::memcpy(out.data, in.DATA, 8);
    out.timestamp = int32_t(qRound(QTime::currentTime().msecsSinceStartOfDay() / 1000.0));
}

void Sontheim_CMSG_To_Msg(CAN_Message& out, const Sontheim_CMSG& in)
{
    out.ID = in.id;
    out.LEN = in.len;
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
