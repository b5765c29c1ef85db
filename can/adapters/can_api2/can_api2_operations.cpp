/*
 * Fills the adapter operations table for CAN-API 2, working on the client records in
 * gCanApiClients. Starting a channel connects its client by the device and net names of the
 * record, and the driver calls take their handles from the same record. Write and wait test first
 * whether the channel is open; start, reset and status index the records directly, so their caller
 * must pass a valid slot.
 */
#include "can/adapters/can_api2/can_api2_operations.h"

#include "can/adapters/can_api2/can_api2_clients.h"
#include "can/adapters/can_api2/can_api2_driver_calls.h"
#include "can/can_globals.h"
#include "shell/texts/lng.h"

namespace kiv::can::canapi2 {

namespace {

// The range test comes first, since a negative channel cast to size_t would index far outside the
// array.
bool open(int16_t channel) { return channel >= 0 && channel < kCanChannelCount && gCanChannelOpen[size_t(channel)]; }

} // namespace

int16_t start(int16_t channel, QString& errText)
{
    const CAN_Api_Client& c = gCanApiClients[size_t(channel)];
    QString text;
    // Any non-zero result becomes 2, with the client's own text on a second line below the general
    // message.
    if (CanApi2_Init_Client(channel, c.DeviceName, c.NetName, text, -1) != 0) {
        errText = LNG_Get_Text(73) + QStringLiteral("\r\n") + text;
        return 2;
    }
    return 0;
}

int32_t write(int16_t channel, CAN_Message& msg)
{
    // A closed channel sends nothing; the write counts as done.
    if (!open(channel))
        return 0;
    const CAN_Api_Client& c = gCanApiClients[size_t(channel)];
    setDeviceName(c.DeviceName);
    return calls().write(c.ClientHandle, c.NetHandle, &msg, 0);
}

AdapterOperations operations()
{
    // Entries not replaced below keep their not-available version.
    AdapterOperations o = notAvailableOperations();
    o.start = [](int16_t, int32_t, int16_t channel, QString& errText) { return start(channel, errText); };
    o.read = [](int16_t, int16_t channel, CAN_Message& msg) {
        int32_t time = 0;
        return CanApi2_Read(channel, msg, time);
    };
    o.write = [](int16_t, int16_t channel, CAN_Message& msg) { return write(channel, msg); };
    o.wait = [](int16_t, int16_t channel, int timeoutMs) {
        // The open test also guards the index: a channel out of range answers false without
        // reaching the driver.
        return open(channel) && waitClient(gCanApiClients[size_t(channel)].ClientHandle, timeoutMs);
    };
    o.reset = [](int16_t, int16_t& channel, QString&) {
        return calls().resetClient(gCanApiClients[size_t(channel)].ClientHandle);
    };
    o.close = [](int16_t, int16_t channel) {
        QString ignored;
        return int32_t(CanApi2_Disconnect_Client(channel, ignored));
    };
    o.status = [](int16_t, int16_t slot) {
        const CAN_Api_Client& c = gCanApiClients[size_t(slot)];
        setDeviceName(c.DeviceName);
        return calls().status(c.HwHandle);
    };
    o.baudChange = [](int16_t, int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText) {
        return baudChange(code, onlyIfDifferent, channel, errText);
    };
    return o;
}

} // namespace kiv::can::canapi2
