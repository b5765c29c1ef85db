// PCAN-Basic back-end.
#include "can/adapters/pcan_basic/pcan_basic_backend.h"
#include "can/adapters/driver_generation.h"
#include "can/adapters/driver_library.h"
#include "shell/helpers/batch_exit.h"
#include "shell/helpers/text_trim.h"
#include "can/can_globals.h"
#include "shell/settings/settings_lngptnr.h"
#include "shell/texts/lng.h"

namespace kiv::can::pcanbasic {

namespace {

using InitFn = int32_t (*)(uint16_t, uint16_t, uint8_t, uint32_t, uint16_t);
using HandleFn = int32_t (*)(uint16_t);
using ReadFn = int32_t (*)(uint16_t, CAN_Message*, void*);
using WriteFn = int32_t (*)(uint16_t, CAN_Message*);
using GetValueFn = int32_t (*)(uint16_t, uint8_t, void*, uint32_t);
using ErrorTextFn = int32_t (*)(int32_t, uint16_t, char*);

// The one open result that start() answers by choosing another channel and trying once more.
constexpr int32_t kErrIllHw = 0x1400;
constexpr int32_t kErrNetInUse = 0x800;
// Also returned by this back-end itself when the library or one of its functions cannot be found,
// so callers see an absent driver as a channel that is not initialized.
constexpr int32_t kErrInitialize = 0x4000000;

DriverLibrary* lib() { return DriverLibrary::get(driverLibraryName(kPcanBasic)); }

// Null when the library is absent, so each caller tests the pointer before the call. F has to
// match the exported function's signature, because the lookup goes by name alone.
template <typename F>
F fn(const char* name)
{
    DriverLibrary* l = lib();
    return l ? l->fn<F>(name) : nullptr;
}

uint16_t handleOf(int16_t channel) { return gCanApiClients[size_t(channel)].BasicChannel; }

// The per-frame driver functions, resolved at an open and kept until a close.
struct Kept {
    DriverLibrary* lib = nullptr;
    ReadFn read = nullptr;
    WriteFn write = nullptr;
    HandleFn status = nullptr;
    // driverGeneration() at the time the pointers were resolved; kept() uses them only while the
    // two values are equal.
    uint32_t generation = 0;
};
Kept gKept;

// Only builds the record; start() is what stores it in gKept. Without a library the three pointers
// stay null, and read(), write() and status() then return kErrInitialize.
Kept resolveKept()
{
    Kept k;
    k.lib = lib();
    if (k.lib) {
        k.read = k.lib->fn<ReadFn>("CAN_Read");
        k.write = k.lib->fn<WriteFn>("CAN_Write");
        k.status = k.lib->fn<HandleFn>("CAN_GetStatus");
    }
    k.generation = driverGeneration();
    return k;
}

// On a generation mismatch the functions are looked up afresh and not stored, so pointers from an
// earlier generation are not called. Each call repeats that lookup until the next start().
Kept kept() { return gKept.generation == driverGeneration() ? gKept : resolveKept(); }

int32_t callHandle(const char* name, uint16_t handle)
{
    auto f = fn<HandleFn>(name);
    return f ? f(handle) : kErrInitialize;
}

// The 27 handles the list knows, in list order.
QVector<uint16_t> knownHandles()
{
    QVector<uint16_t> h;
    for (uint16_t x = 0x21; x <= 0x28; ++x) h << x;
    h << 0x31;
    for (uint16_t x = 0x41; x <= 0x48; ++x) h << x;
    for (uint16_t x = 0x51; x <= 0x58; ++x) h << x;
    h << 0x61 << 0x62;
    return h;
}

} // namespace

// The type comes from handle / 15 and the number from the low four bits: 0x51 is 81, 81 / 15 gives
// 5 for "USB" and 81 & 0x0F gives 1, hence "USB1". An index above 6 leaves the bare number.
QString channelName(uint16_t handle)
{
    static const char* types[] = {"NONE", "PEAKCAN", "ISA", "DNG", "PCI", "USB", "PCC"};
    const unsigned idx = handle / 15;
    const QString type = idx < 7 ? QString::fromLatin1(types[idx]) : QString();
    return type + QString::number(handle & 0x0F);
}

// A slot outside the table is allowed and gets language 9, so a code can be translated without a
// channel. If the driver function is absent, the zeroed buffer yields an empty text.
QString errorText(int32_t code, int16_t slot)
{
    char buf[256] = {};
    if (auto f = fn<ErrorTextFn>("CAN_GetErrorText"))
        f(code, slot >= 0 && slot < kCanChannelCount ? gCanApiClients[size_t(slot)].BasicErrLanguage : 9, buf);
    buf[255] = 0;
    return Trim_Ctrl(QString::fromUtf8(buf));
}

// Opens the slot's channel: resolve the functions, make sure a handle is chosen, tell the driver
// which transport to use, initialize, then let the status decide. Returns 0 when open, else 2 with
// errText.
int16_t start(int32_t code, int16_t channel, QString& errText)
{
    gKept = resolveKept();
    CAN_Api_Client& slot = gCanApiClients[size_t(channel)];
    slot.BasicErrLanguage = gLngIdSetting == 2 ? 9 : 7;
    int16_t slotIndex = channel;
    // Handle 0 means that no channel has been chosen for this slot yet; a handle from an earlier
    // open is used again.
    if (slot.BasicChannel == 0 && PCAN_Basic_Select_Channel(slotIndex, errText) != 0)
        return 2;
    // Has to precede CAN_Initialize, because the driver looks up the transport for the handle
    // while opening it.
    if (DriverLibrary* l = lib())
        l->control(QStringLiteral("transport %1 ").arg(slot.BasicChannel) + transportName(kPcanBasic, channel));
    auto init = fn<InitFn>("CAN_Initialize");
    int32_t r = init ? init(slot.BasicChannel, uint16_t(code), 0, 0, 0) : kErrInitialize;
    // The remembered handle is no longer present, so the first free one replaces it. The new
    // handle needs its own transport command before the second and last attempt.
    if (r == kErrIllHw) {
        if (PCAN_Basic_Select_Channel(slotIndex, errText) != 0)
            return 2;
        if (DriverLibrary* l = lib())
            l->control(QStringLiteral("transport %1 ").arg(slot.BasicChannel) + transportName(kPcanBasic, channel));
        r = init ? init(slot.BasicChannel, uint16_t(code), 0, 0, 0) : kErrInitialize;
    }
    // The verdict rests on this status and not on r; after a failed open the driver keeps the
    // reason and reports it here.
    const int32_t status = callHandle("CAN_GetStatus", slot.BasicChannel);
    // 0x1C covers the bus states 0x04, 0x08 and 0x10. A channel on a disturbed bus still counts as
    // open: 0x08 & 0x1C is 8, while 0x400 & 0x1C is 0 and fails.
    if (status == 0 || (status & 0x1C)) {
        gCanChannelOpen[size_t(channel)] = -1;
        slot.BaudCode = code;
        return 0;
    }
    // The status was saved first, since this call makes the driver forget the reason for the
    // failure.
    callHandle("CAN_Uninitialize", slot.BasicChannel);
    errText = errorText(status, channel);
    return 2;
}

int32_t read(int16_t channel, CAN_Message& msg)
{
    auto f = kept().read;
    uint8_t stamp[8] = {};
    return f ? f(handleOf(channel), &msg, stamp) : kErrInitialize;
}

int32_t write(int16_t channel, CAN_Message& msg)
{
    auto f = kept().write;
    return f ? f(handleOf(channel), &msg) : kErrInitialize;
}

int32_t reset(int16_t channel) { return callHandle("CAN_Reset", handleOf(channel)); }

int32_t close(int16_t channel)
{
    // Makes kept() stop using the stored pointers after the close.
    gKept.generation = 0;
    return lib() ? callHandle("CAN_Uninitialize", handleOf(channel)) : 0;
}

int32_t status(int16_t channel)
{
    auto f = kept().status;
    return f ? f(handleOf(channel)) : kErrInitialize;
}

int16_t baudChange(int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText)
{
    if (!gCanChannelOpen[size_t(channel)]) {
        errText = LNG_Get_Text(117) + QString::number(channel) + LNG_Get_Text(118);
        return 6;
    }
    CAN_Api_Client& slot = gCanApiClients[size_t(channel)];
    // Only the value 1 asks for the comparison; with any other value the channel is reopened even
    // at the same rate.
    if (onlyIfDifferent == 1 && code == slot.BaudCode)
        return 0;
    // The driver refuses to initialize a handle that is already open, so the channel has to be
    // released before the new rate is set.
    callHandle("CAN_Uninitialize", slot.BasicChannel);
    auto init = fn<InitFn>("CAN_Initialize");
    const int32_t r = init ? init(slot.BasicChannel, uint16_t(code), 0, 0, 0) : kErrInitialize;
    // As in start(), the bus states 0x04, 0x08 and 0x10 count as success. They are handed to the
    // caller, so 0 is not the only good result; a code too large for int16_t becomes 6.
    if (r == 0 || (r & 0x1C)) {
        slot.BaudCode = code;
        gCanBaudCode = code;
        return r > 32767 ? 6 : int16_t(r);
    }
    errText = errorText(r, channel);
    if (r == kErrNetInUse)
        errText += QStringLiteral(".\r\n") + LNG_Get_Text(114);
    // Back to the old rate; a channel that cannot be reopened is marked closed.
    const int32_t back = init ? init(slot.BasicChannel, uint16_t(slot.BaudCode), 0, 0, 0) : kErrInitialize;
    // slot.BaudCode still holds the old rate here, as only a success overwrites it. The result is
    // 2 even when the old rate is running again.
    if (back != 0 && !(back & 0x1C))
        gCanChannelOpen[size_t(channel)] = 0;
    return 2;
}

bool wait(int16_t channel, int timeoutMs)
{
    DriverLibrary* l = kept().lib;
    return l && l->wait(handleOf(channel), timeoutMs);
}

AdapterOperations operations()
{
    // Entries not set below keep their values from notAvailableOperations(). The first argument of
    // the calls is dropped, because this family finds its device through the slot's handle.
    AdapterOperations o = notAvailableOperations();
    o.start = [](int16_t, int32_t code, int16_t channel, QString& errText) { return start(code, channel, errText); };
    o.read = [](int16_t, int16_t channel, CAN_Message& msg) { return read(channel, msg); };
    o.write = [](int16_t, int16_t channel, CAN_Message& msg) { return write(channel, msg); };
    o.wait = [](int16_t, int16_t channel, int timeoutMs) { return wait(channel, timeoutMs); };
    o.reset = [](int16_t, int16_t& channel, QString&) { return reset(channel); };
    o.close = [](int16_t, int16_t channel) { return close(channel); };
    o.status = [](int16_t, int16_t slot) { return status(slot); };
    o.baudChange = [](int16_t, int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText) {
        return baudChange(code, onlyIfDifferent, channel, errText);
    };
    o.errorText = errorText;
    return o;
}

} // namespace kiv::can::pcanbasic

using namespace kiv::can;

int16_t PCAN_Basic_List_Channels(int16_t& count, QVector<CAN_Baud_Entry>& list, QString& errText)
{
    count = 0;
    if (Check_Dll(DriverLibrary::pathOf(driverLibraryName(kPcanBasic))) == 0 || !pcanbasic::lib()) {
        errText = driverLibraryName(kPcanBasic) + LNG_Get_Text(113);
        return 2;
    }
    const QVector<uint16_t> handles = pcanbasic::knownHandles();
    list.clear();
    list.reserve(handles.size());
    auto getValue = pcanbasic::fn<pcanbasic::GetValueFn>("CAN_GetValue");
    for (uint16_t h : handles) {
        // Leaves out 0x21 to 0x28 and 0x31, so only the PCI, USB and PCC handles are queried.
        // Without CAN_GetValue the list stays empty and the result is still 0.
        if (h < 0x41 || !getValue)
            continue;
        uint32_t condition = 0;
        // Parameter 13 asks for the channel condition, written as four bytes: 1 is available, 2 is
        // occupied. Handles with another condition are not listed.
        if (getValue(h, 13, &condition, 4) != 0 || (condition != 1 && condition != 2))
            continue;
        list.append(CAN_Baud_Entry{int16_t(h), pcanbasic::channelName(h), condition == 2 ? 1 : 0});
        ++count;
    }
    return 0;
}

int16_t PCAN_Basic_Select_Channel(int16_t& slot, QString& errText)
{
    int16_t count = 0;
    QVector<CAN_Baud_Entry> list;
    if (PCAN_Basic_List_Channels(count, list, errText) != 0)
        return 2;
    if (count == 0) {
        errText = LNG_Get_Text(131);
        return 2;
    }
    CAN_Api_Client& client = gCanApiClients[size_t(slot)];
    // Cleared before the search, so if every channel is occupied the slot is left without a handle
    // and the next start() chooses again. A failure further up leaves the old handle in place.
    client.BasicChannel = 0;
    for (const CAN_Baud_Entry& e : list) {
        // The first free entry wins, and the list follows knownHandles(): PCI before USB before
        // PCC.
        if (e.Reg == 0) {
            client.BasicChannel = uint8_t(e.Nr);
            client.BasicChannelChosen = -1;
            return 0;
        }
    }
    errText = LNG_Get_Text(130);
    return 2;
}
