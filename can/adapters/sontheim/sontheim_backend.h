// Sontheim back-end: one driver handle for the process, a baud index from the code.
#pragma once

#include "can/adapters/adapter_operations.h"
#include "can/can_message.h"
#include "can/adapters/sontheim/sontheim_cmsg.h"
#include <QString>
#include <cstdint>

// Opens the driver handle on gSontheimNetnumber at the code: the driver's code, 0 open,
// or -107 for a code the driver's table has no index for.
int32_t Sontheim_Open(int16_t code);
void Sontheim_Msg_To_CMSG(Sontheim_CMSG& out, const CAN_Message& in);
void Sontheim_CMSG_To_Msg(CAN_Message& out, const Sontheim_CMSG& in);

namespace kiv::can::sontheim {

// The driver's baud index of a code, -1 when none.
int baudIndex(int32_t code);
int16_t start(int32_t code, int16_t channel, QString& errText);
int32_t read(CAN_Message& msg);
int32_t write(CAN_Message& msg);
int32_t close();
int16_t baudChange(int32_t code, int16_t channel, QString& errText);
bool wait(int timeoutMs);
// The channel the driver handle was last opened for.
int16_t openChannel();
// The text of a driver code, "n/a (0x…)" for an unknown one.
QString errorText(int32_t code, int16_t slot);
// The family's table.
AdapterOperations operations();

} // namespace kiv::can::sontheim
