// CAN-API 2 nets and clients.
#include "can/adapters/can_api2/can_api2_clients.h"

#include "can/adapters/can_api2/can_api2_driver_calls.h"
#include "can/can_error_text.h"
#include "can/can_globals.h"
#include "can/can_registry.h"
#include "platform/registry/registry_store.h"
#include "shell/helpers/text_trim.h"
#include "shell/settings/instance_slots.h"
#include "shell/settings/slot_flags.h"
#include "shell/settings/program_name.h"
#include "shell/texts/lng.h"

#include <QStringList>

using namespace kiv::can;
using namespace kiv::can::canapi2;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kNameLimit = 20;

bool validSlot(int16_t slot) { return slot >= 0 && slot < kCanChannelCount; }

QString errorText(int32_t code, int16_t slot) { return CAN_Error_Text(code, slot); }

// The instance number is raised by one, so instance 0 owns the names starting with "CL1_".
// CanApi2_Init_Client builds the same form with k + 1 when it looks for clients of ended
// instances, so both places must change together.
QString clientPrefix() { return QStringLiteral("CL") + QString::number(gApiInstance + 1) + QLatin1Char('_'); }

// Client parameter 3 trimmed, and whether client parameter 22 shows a net; false when
// either read fails.
bool readClient(uint8_t h, QString& name, bool& onNet)
{
    // Both buffers are one byte longer than the size handed to the driver and start zeroed, so the
    // name is terminated whatever the driver writes.
    char nameBuf[21] = {};
    uint8_t nets[33] = {};
    if (calls().getClientParam(h, 3, nameBuf, 20) != 0)
        return false;
    if (calls().getClientParam(h, 22, nets, 32) != 0)
        return false;
    name = Trim_Ctrl(QString::fromLatin1(nameBuf));
    onNet = false;
    // Each byte stands for the net of the same number. Nets are numbered from 1, so index 0 is
    // passed over.
    for (int i = 1; i < 33; ++i)
        onNet = onNet || nets[i] != 0;
    return true;
}

QString removeFailure(const QString& name, uint8_t h, int32_t r, int16_t slot)
{
    return QStringLiteral("Error CAN_RemoveClient '") + name + QLatin1Char('\'') + QString::number(h) +
           QStringLiteral(": ") + kCrLf + errorText(r, slot);
}

// Makes sure the instance holds its slot; false with errText when every slot was taken
// (two instances sharing a slot would share client names).
bool holdInstanceSlot(QString& errText)
{
    Manage_Api_Exe_Read();
    if (!kiv::apislots::slotShared())
        return true;
    errText = QStringLiteral("Error Instance: ") + kCrLf + LNG_Get_Text(2726) + QStringLiteral("5 ") +
              kiv::settings::programName() + LNG_Get_Text(2727) + QStringLiteral("5") + LNG_Get_Text(2728);
    return false;
}

// Whether an open slot of this process is on the net (its bus is then already chosen).
bool netInUse(const QString& driverName, uint8_t net)
{
    // The device is compared as well as the handle, because a net handle is the N of a NetN value
    // under one driver's key and the same number can occur under another driver.
    for (int i = 0; i < kCanChannelCount; ++i)
        if (gCanChannelOpen[size_t(i)] && gCanApiClients[size_t(i)].DeviceName == driverName &&
            gCanApiClients[size_t(i)].NetHandle == net)
            return true;
    return false;
}

QByteArray ansi(const QString& s) { return s.toLatin1(); }

// The value of NetN with its NUL and what follows cut; false when it cannot be read.
bool readNet(const QString& driverName, int n, QString& value)
{
    int32_t root = int32_t(kiv::registry::HKEY_LOCAL_MACHINE);
    QVariant v;
    if (Reg_Read_Value(root, serviceKey(driverName), QStringLiteral("Net") + QString::number(n), v, 0) != 0 ||
        v.typeId() != QMetaType::QString)
        return false;
    value = Trim_Nul(v.toString());
    return true;
}

} // namespace

namespace kiv::can::canapi2 {

QString serviceKey(const QString& driverName)
{
    return QStringLiteral("System\\CurrentControlSet\\Services\\") + driverName;
}

int32_t setDeviceName(const QString& name) { return calls().setDeviceName(ansi(name).constData()); }

// Leaves code untouched when the driver refuses, so a caller can preset the value it wants to keep
// in that case.
int32_t getNetBaud(uint8_t net, int32_t& code)
{
    uint32_t v = 0;
    const int32_t r = calls().getNetParam(net, 7, &v, 0);
    if (r == 0)
        code = int32_t(v);
    return r;
}

int16_t baudChange(int32_t code, int16_t onlyIfDifferent, int16_t channel, QString&)
{
    CAN_Api_Client& c = gCanApiClients[size_t(channel)];
    // The driver library keeps one selected device for the whole process, and client and net
    // handles count only within it. The device is therefore selected again before handles of this
    // slot are used, as another slot may have chosen a different one.
    setDeviceName(c.DeviceName);
    if (onlyIfDifferent == 1) {
        int32_t current = 0;
        if (getNetBaud(c.NetHandle, current) == 0 && current == code) {
            // The net already runs at the wanted rate: the slot notes it, and neither the driver
            // nor the registry definition is touched.
            c.BaudCode = code;
            return 0;
        }
    }
    c.BaudCode = code;
    const bool isOpen = validSlot(channel) && gCanChannelOpen[size_t(channel)];
    // An open slot with a hardware handle changes the rate on the hardware and keeps its client
    // and net. Otherwise the net has to be removed and registered again under the new code.
    if (isOpen && c.HwHandle != 0) {
        calls().setHwParam(c.HwHandle, 7, uint32_t(code));
    } else {
        // The client goes first, so that this slot no longer holds the net when it is removed; it
        // is registered and connected again below.
        if (isOpen)
            calls().removeClient(c.ClientHandle);
        if (calls().removeNet(c.NetHandle) == 0)
            calls().registerNet(c.NetHandle, c.NetName.toLatin1().constData(), c.HwHandle, uint16_t(code));
        if (isOpen) {
            uint8_t client = 0, net = 0;
            calls().registerClient(c.ClientName.leftJustified(21, QLatin1Char(' ')).toLatin1().constData(), 0, &client);
            // Registering hands out a handle that may differ from the old one. The slot must store
            // it, since reading and disconnecting use the stored handle.
            c.ClientHandle = client;
            if (calls().connectToNet(client, c.NetName.toLatin1().constData(), &net) == 0)
                c.NetHandle = net;
        }
    }
    // The -1 keeps the definition's hardware field. The rate has to be saved because the driver
    // library reads the definitions again on later calls and would otherwise hand the hub the old
    // one.
    return CanApi2_Reg_Update_Net(c.DeviceName, c.NetName, c.BaudCode, -1) == 0 ? 0 : 7;
}

} // namespace kiv::can::canapi2

// The order is fixed: select the device, check the names, remove leftover clients, register,
// choose the net's bus, connect, read the hardware handle, open the filter, settle the rate. The
// slot is marked closed at the start and open once the hardware handle is known.
int16_t CanApi2_Init_Client(int16_t slot, const QString& driverName, const QString& netName, QString& errText,
                            int32_t wantedCode)
{
    errText.clear();
    if (!validSlot(slot))
        return 2;
    CAN_Api_Client& c = gCanApiClients[size_t(slot)];
    gCanChannelOpen[size_t(slot)] = 0;
    c.AddedClient = 0;
    if (!libraryPresent()) {
        errText = LNG_Get_Text(75);
        return 2;
    }
    if (netName.trimmed().isEmpty()) {
        errText = QStringLiteral("Error Netname: ") + kCrLf + LNG_Get_Text(106);
        return 2;
    }
    int32_t r = setDeviceName(driverName);
    if (r != 0) {
        errText = LNG_Get_Text(76) + driverName + QStringLiteral(": ") + kCrLf + errorText(r, slot);
        return 2;
    }
    c.DeviceName = driverName;
    c.HwHandle = 0;
    if (!holdInstanceSlot(errText))
        return 2;
    const QString clientName = clientPrefix() + netName;
    // The limit covers prefix and net name together. With a one-digit instance number "CL1_" takes
    // four characters, which leaves 16 for the net name.
    if (clientName.size() > kNameLimit) {
        errText = QStringLiteral("Error Clientname: ") + kCrLf + LNG_Get_Text(107) + clientName + LNG_Get_Text(108) +
                  QString::number(clientName.size());
        return 2;
    }
    // Clients left behind by ended instances, or by closed slots of this one, on this net.
    for (uint8_t h = 1; h <= 32; ++h) {
        QString name;
        bool inUse = false;
        // A handle without a readable client is passed over, so gaps between the 32 handles do no
        // harm.
        if (!readClient(h, name, inUse))
            continue;
        // A client on a net still counts as left behind when the instance its name points to is
        // not active. With slot 1 inactive and the net "Motor", "CL2_Motor" is such a client.
        for (int k = 0; k < kApiSlotCount && inUse; ++k)
            if (!gApiExeActive[size_t(k)] &&
                name == QStringLiteral("CL") + QString::number(k + 1) + QLatin1Char('_') + netName)
                inUse = false;
        // Clients added by CanApi2_Connect_Client carry this slot's client name plus "_I" and
        // their slot digit. "CL1_Motor_I3" belongs to slot 3 and is left behind when slot 3 is not
        // open.
        if (inUse && name.size() > clientName.size() && name.startsWith(clientName) && name.back().isDigit()) {
            const int n = name.back().digitValue();
            if (n < kCanChannelCount && !gCanChannelOpen[size_t(n)])
                inUse = false;
        }
        // A client with the very name about to be registered goes in any case. One that cannot be
        // removed ends the attempt before anything new is registered.
        if (name == clientName || !inUse) {
            r = calls().removeClient(h);
            if (r != 0) {
                errText = removeFailure(name, h, r, slot);
                return 2;
            }
        }
    }
    c.ClientName = clientName;
    uint8_t client = 0;
    // The name is registered filled up with blanks to 21 characters, which is why names read back
    // from the driver are trimmed before they are compared.
    r = calls().registerClient(ansi(clientName.leftJustified(21, QLatin1Char(' '))).constData(), 0, &client);
    if (r != 0) {
        errText = LNG_Get_Text(79) + clientName + QStringLiteral(": ") + kCrLf + errorText(r, slot);
        return 2;
    }
    c.ClientHandle = client;
    uint8_t netHandle = 0, hw = 0;
    // The bus must be chosen before the connect call, because the driver library opens the
    // client's bus participant while connecting. A net that an open slot already uses keeps its
    // bus, so that both slots stay on the same one.
    if (CanApi2_Find_Registry_Net(driverName, netName, netHandle, hw) == 0 && !netInUse(driverName, netHandle))
        setNetTransport(netHandle, slot);
    uint8_t net = 0;
    r = calls().connectToNet(client, ansi(netName).constData(), &net);
    if (r != 0) {
        // The registration is undone, otherwise the unconnected client would keep its handle in
        // the hub that all processes share.
        calls().removeClient(client);
        errText = LNG_Get_Text(80) + netName + QLatin1Char(':') + kCrLf + errorText(r, slot);
        return 2;
    }
    c.NetHandle = net;
    c.NetName = netName;
    uint32_t netHw = 0;
    r = calls().getNetParam(net, 19, &netHw, 0);
    if (r != 0) {
        errText = LNG_Get_Text(81) + kCrLf + errorText(r, slot);
        return 2;
    }
    c.HwHandle = uint8_t(netHw);
    // Has to come before baudChange() below, which looks at this flag: for a slot that is not open
    // it would remove and register the net instead of setting the hardware's rate.
    gCanChannelOpen[size_t(slot)] = -1;
    r = calls().setNetParam(net, 29, 0);
    if (r != 0) {
        errText = QStringLiteral("Error SetNetParam CAN_PARAM_DELAYED_MESSAGE_DISTRIBUTION: ") + kCrLf +
                  errorText(r, slot);
        return 2;
    }
    // The range 0 to 0x1FFFFFFF spans every 29-bit identifier.
    r = calls().setClientFilter(client, net, 2, 0, 0x1FFFFFFF);
    if (r != 0) {
        errText = LNG_Get_Text(82) + netName + QLatin1Char(':') + kCrLf + errorText(r, slot);
        return 2;
    }
    if (wantedCode <= 0) {
        // Preset with the slot's present code, so a net whose rate cannot be read leaves that code
        // in place.
        int32_t code = c.BaudCode;
        if (getNetBaud(net, code) == 0)
            c.BaudCode = code;
        return 0;
    }
    QString ignored;
    // The 1 leaves a net that already runs at the wanted rate alone, so other clients on it are
    // not disturbed. The error text stays unused because the message is put together here from the
    // result.
    const int16_t b = baudChange(wantedCode, 1, slot, ignored);
    if (b == 0) {
        c.BaudCode = wantedCode;
        return 0;
    }
    // 7 is baudChange()'s own result for a definition that could not be rewritten, not a driver
    // code, so it has its own text.
    errText = QStringLiteral("Error CAN_Interface_Baudrate_Change, CanNet ") + netName + kCrLf +
              (b == 7 ? LNG_Get_Text(111) : errorText(b, slot));
    return 2;
}

// Gives slot a second client on a net that slotToJoin already has open. Device and net are taken
// from that slot, so no bus and no rate are chosen here; the net keeps both.
int16_t CanApi2_Connect_Client(int16_t slot, int16_t slotToJoin, QString& errText)
{
    errText.clear();
    if (!validSlot(slot) || !validSlot(slotToJoin))
        return 2;
    CAN_Api_Client& c = gCanApiClients[size_t(slot)];
    const CAN_Api_Client& j = gCanApiClients[size_t(slotToJoin)];
    c.AddedClient = 0;
    if (!libraryPresent()) {
        errText = LNG_Get_Text(119);
        return 2;
    }
    if (gCanChannelOpen[size_t(slot)]) {
        errText = QStringLiteral("Error Index: ") + kCrLf + LNG_Get_Text(120) + QString::number(slot) + LNG_Get_Text(121);
        return 2;
    }
    if (!gCanChannelOpen[size_t(slotToJoin)]) {
        errText = QStringLiteral("Error Index-To-Connect: ") + kCrLf + LNG_Get_Text(122) + QString::number(slotToJoin) +
                  LNG_Get_Text(123);
        return 2;
    }
    int32_t r = setDeviceName(j.DeviceName);
    if (r != 0) {
        errText = QStringLiteral("Error CAN_SetDeviceName ") + j.DeviceName + QStringLiteral(": ") + kCrLf +
                  errorText(r, slot);
        return 2;
    }
    c.DeviceName = j.DeviceName;
    c.HwHandle = 0;
    char netBuf[21] = {};
    // The net's name is asked of the driver by handle instead of being copied from the joined
    // slot, so a handle that no longer stands for a net is noticed here.
    r = calls().getNetParam(j.NetHandle, 3, netBuf, 20);
    if (r != 0) {
        errText = QStringLiteral("Error CAN_GetNetParam: ") + kCrLf + errorText(r, slot);
        return 2;
    }
    const QString netName = Trim_Ctrl(QString::fromLatin1(netBuf));
    if (!holdInstanceSlot(errText))
        return 2;
    // The "_I" and slot number keep this name apart from the joined slot's: net "Motor" and slot 3
    // give "CL1_Motor_I3". The clean-up in CanApi2_Init_Client relies on the slot digit being
    // last.
    const QString clientName = clientPrefix() + netName + QStringLiteral("_I") + QString::number(slot);
    if (clientName.size() > kNameLimit) {
        errText = QStringLiteral("Error Clientname: ") + kCrLf + LNG_Get_Text(124) + clientName + LNG_Get_Text(125) +
                  QString::number(clientName.size());
        return 2;
    }
    for (uint8_t h = 1; h <= 32; ++h) {
        char nameBuf[21] = {};
        if (calls().getClientParam(h, 3, nameBuf, 20) != 0)
            continue;
        const QString name = Trim_Ctrl(QString::fromLatin1(nameBuf));
        // Unlike CanApi2_Init_Client, this loop removes only a client of exactly this name; the
        // joined slot's client has to survive it.
        if (name != clientName)
            continue;
        r = calls().removeClient(h);
        if (r != 0) {
            errText = removeFailure(name, h, r, slot);
            return 2;
        }
    }
    c.ClientName = clientName;
    uint8_t clients[33] = {};
    r = calls().getNetParam(j.NetHandle, 20, clients, 33);
    if (r != 0) {
        errText = QStringLiteral("Error CAN_GetNetParam: ") + kCrLf + errorText(r, slot);
        return 2;
    }
    // Byte n of the list is set when client n is on the net; the modulo keeps the index inside the
    // 33 bytes. Testing this before registering means nothing has to be undone if the joined
    // client has left.
    if (clients[j.ClientHandle % 33] == 0) {
        errText = QStringLiteral("Error Client-Netz: ") + kCrLf + LNG_Get_Text(126) + j.NetName + LNG_Get_Text(127) +
                  j.ClientName + LNG_Get_Text(128);
        return 2;
    }
    if (netName.isEmpty()) {
        errText = QStringLiteral("Error Netname: ") + kCrLf + LNG_Get_Text(129);
        return 2;
    }
    uint8_t client = 0;
    r = calls().registerClient(ansi(clientName.leftJustified(21, QLatin1Char(' '))).constData(), 0, &client);
    if (r != 0) {
        errText = QStringLiteral("Error CAN_RegisterClient ") + clientName + QStringLiteral(": ") + kCrLf +
                  errorText(r, slot);
        return 2;
    }
    c.ClientHandle = client;
    uint8_t net = 0;
    r = calls().connectToNet(client, ansi(netName).constData(), &net);
    if (r != 0) {
        calls().removeClient(client);
        errText = QStringLiteral("Error CAN_ConnectToNet, Netname ") + netName + QLatin1Char(':') + kCrLf +
                  errorText(r, slot);
        return 2;
    }
    c.NetHandle = net;
    c.NetName = netName;
    c.AddedClient = 1;
    r = calls().setClientFilter(client, net, 2, 0, 0x1FFFFFFF);
    if (r != 0) {
        errText = QStringLiteral("Error CAN_SetClientFilter, CanNet ") + netName + QLatin1Char(':') + kCrLf +
                  errorText(r, slot);
        return 2;
    }
    int32_t code = 0;
    c.BaudCode = getNetBaud(net, code) == 0 ? code : 0;
    // Marked open last, so each failure above leaves the slot closed.
    gCanChannelOpen[size_t(slot)] = -1;
    return 0;
}

int16_t CanApi2_Disconnect_Client(int16_t slot, QString& errText)
{
    errText.clear();
    if (!validSlot(slot) || !gCanChannelOpen[size_t(slot)])
        return 2;
    CAN_Api_Client& c = gCanApiClients[size_t(slot)];
    setDeviceName(c.DeviceName);
    const int32_t r = calls().disconnectFromNet(c.ClientHandle, c.NetHandle);
    // 8 and 16 are the driver's codes for a heavy and an off bus. A disturbed bus must not keep
    // the client from being removed, so these go on like a success.
    if (r == 0 || r == 4 || r == 8 || r == 16) {
        const int32_t rr = calls().removeClient(c.ClientHandle);
        if (rr == 0) {
            gCanChannelOpen[size_t(slot)] = 0;
            return 0;
        }
        // The slot stays marked open here, since its client is still registered and the call can
        // be repeated.
        errText = LNG_Get_Text(84) + c.NetName + kCrLf + errorText(rr, slot);
        return 2;
    }
    errText = LNG_Get_Text(83) + c.NetName + QStringLiteral(": ") + kCrLf + errorText(r, slot);
    gCanChannelOpen[size_t(slot)] = 0;
    return 2;
}

int16_t CanApi2_Find_Client(int16_t slot)
{
    if (!validSlot(slot) || slot == 0)
        return -1;
    const CAN_Api_Client& main = gCanApiClients[0];
    const CAN_Api_Client& c = gCanApiClients[size_t(slot)];
    // Equal net names are not enough, as two drivers can each have a net of that name. The slot's
    // NetName and DeviceName must be filled in before this is called.
    if (gCanChannelOpen[0] && main.Active == 1 && main.NetName == c.NetName && main.DeviceName == c.DeviceName)
        return 0;
    return -1;
}

int16_t CanApi2_Reg_Update_Net(const QString& driverName, const QString& netName, int32_t code, int32_t hw)
{
    for (int n = 1; n <= 32; ++n) {
        QString value;
        if (!readNet(driverName, n, value))
            continue;
        QStringList f = value.split(QLatin1Char(','));
        if (f.value(0) != netName)
            continue;
        // A short definition is filled up with empty fields so that hardware and rate can be set
        // by index.
        while (f.size() < 3)
            f << QString();
        if (hw >= 0)
            f[1] = QString::number(hw);
        // The driver library reads this field with base 0, so the prefix decides the meaning:
        // "0x0014" is 20, while "0014" would be taken as octal 12.
        if (code >= 0)
            f[2] = QStringLiteral("0x") + Hex8(QString::number(uint32_t(code), 16).toUpper(), 4);
        const int32_t root = int32_t(kiv::registry::HKEY_LOCAL_MACHINE);
        const int32_t r = Reg_Write_Value(root, serviceKey(driverName), QStringLiteral("Net") + QString::number(n),
                                          QVariant(f[0] + QLatin1Char(',') + f[1] + QLatin1Char(',') + f[2]), 0);
        return r == 0 ? 0 : 6;
    }
    return 6;
}

int16_t CanApi2_Find_Registry_Net(const QString& driverName, const QString& netName, uint8_t& netHandle,
                                  uint8_t& hwHandle)
{
    int16_t result = 6;
    for (int n = 1; n <= 32; ++n) {
        QString value;
        if (!readNet(driverName, n, value))
            continue;
        const QStringList f = value.split(QLatin1Char(','));
        if (f.value(0) != netName)
            continue;
        // The N of NetN is itself the net handle. A definition without a hardware field gives
        // hardware 0.
        netHandle = uint8_t(n);
        hwHandle = uint8_t(f.value(1).trimmed().toUInt() & 0xFF);
        result = 0;
    }
    return result;
}

int32_t CanApi2_Read(int16_t channel, CAN_Message& msg, int32_t& rcvTime)
{
    // 65536 lies above the library's own codes, so a slot that is not open can be told from an
    // empty queue (32). rcvTime is not written in this case.
    if (!validSlot(channel) || !gCanChannelOpen[size_t(channel)])
        return 65536;
    const CAN_Api_Client& c = gCanApiClients[size_t(channel)];
    setDeviceName(c.DeviceName);
    uint8_t net = 0;
    uint32_t time = 0;
    const int32_t r = calls().read(c.ClientHandle, &msg, &net, &time);
    rcvTime = int32_t(time);
    return r;
}
