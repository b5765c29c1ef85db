// CAN-API 2 nets and clients: the system's client of a channel slot, named after the
// program instance slot and the net, registered and connected on a named net; net
// definitions in the registry under the driver's service key.
#pragma once

#include "can/can_message.h"

#include <QString>
#include <cstdint>

// 0 when the slot's client is registered and connected, 2 with errText otherwise.
// wantedCode 0 or less keeps the net's rate.
int16_t CanApi2_Init_Client(int16_t slot, const QString& driverName, const QString& netName, QString& errText,
                            int32_t wantedCode);
// An added client for slot on the net of the open slot slotToJoin: 0 or 2.
int16_t CanApi2_Connect_Client(int16_t slot, int16_t slotToJoin, QString& errText);
// 0 when the slot's client was removed, 2 otherwise (also when the slot was not open).
int16_t CanApi2_Disconnect_Client(int16_t slot, QString& errText);
// 0 when slot may share slot 0's net, else -1.
int16_t CanApi2_Find_Client(int16_t slot);
// Rewrites the named net's definition; a negative code or hw keeps that field. 0 or 6.
int16_t CanApi2_Reg_Update_Net(const QString& driverName, const QString& netName, int32_t code, int32_t hw);
// 0 with the net's handle (its number) and hardware when a definition names the net, else 6.
int16_t CanApi2_Find_Registry_Net(const QString& driverName, const QString& netName, uint8_t& netHandle,
                                  uint8_t& hwHandle);
// The driver's code, 65536 when the channel is not open.
int32_t CanApi2_Read(int16_t channel, CAN_Message& msg, int32_t& rcvTime);

namespace kiv::can::canapi2 {

// "System\CurrentControlSet\Services\" + driver name.
QString serviceKey(const QString& driverName);
// The driver's calls the windows use; the library's code, ERR_NODRIVER when it is missing.
int32_t setDeviceName(const QString& name);
int32_t getNetBaud(uint8_t net, int32_t& code);
// Sets the slot's net to the rate code (onlyIfDifferent 1: nothing when it runs at it) and
// saves it in the net's definition: 0, or 7 when the definition could not be rewritten.
int16_t baudChange(int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText);

} // namespace kiv::can::canapi2
