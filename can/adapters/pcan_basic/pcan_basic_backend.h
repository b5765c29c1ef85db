// PCAN-Basic back-end: channel handles per slot, the channel list and the choice of a
// free channel.
#pragma once

#include "can/adapters/adapter_operations.h"
#include "can/can_baud_table.h"
#include "can/can_message.h"
#include <QString>
#include <QVector>
#include <cstdint>

// The channels present: Nr the handle, Name e.g. "USB1", Reg 1 occupied by another user.
// 0 with the list, 2 with errText.
int16_t PCAN_Basic_List_Channels(int16_t& count, QVector<CAN_Baud_Entry>& list, QString& errText);
// Puts the first free channel into the slot's BasicChannel: 0, else 2 with errText.
int16_t PCAN_Basic_Select_Channel(int16_t& slot, QString& errText);

namespace kiv::can::pcanbasic {

int16_t start(int32_t code, int16_t channel, QString& errText);
int32_t read(int16_t channel, CAN_Message& msg);
int32_t write(int16_t channel, CAN_Message& msg);
int32_t reset(int16_t channel);
int32_t close(int16_t channel);
int32_t status(int16_t channel);
int16_t baudChange(int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText);
bool wait(int16_t channel, int timeoutMs);
// The driver's text of a code in the slot's language.
QString errorText(int32_t code, int16_t slot);
// The name of a channel handle ("USB1").
QString channelName(uint16_t handle);
// The family's table.
AdapterOperations operations();

} // namespace kiv::can::pcanbasic
