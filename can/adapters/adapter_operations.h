// One table of operations per adapter family. The access layer chooses the table of
// gCanInterface once when the interface starts (and again only when the adapter number has
// changed since); a family without a back-end gets notAvailableOperations(). A new family is one
// folder can/adapters/<family>/ with its back-end, its operations() and its driver library, plus
// one row in adapter_table.cpp.
#pragma once

#include "can/can_message.h"

#include <QString>
#include <cstdint>

namespace kiv::can {

struct AdapterOperations {
    // 0 channel open, 2 not opened (errText set).
    int16_t (*start)(int16_t adapter, int32_t code, int16_t channel, QString& errText);
    // The driver's code; 32 queue empty.
    int32_t (*read)(int16_t adapter, int16_t channel, CAN_Message& msg);
    int32_t (*write)(int16_t adapter, int16_t channel, CAN_Message& msg);
    // True when a frame may be readable within timeoutMs.
    bool (*wait)(int16_t adapter, int16_t channel, int timeoutMs);
    int32_t (*reset)(int16_t adapter, int16_t& channel, QString& errText);
    int32_t (*close)(int16_t adapter, int16_t channel);
    // The driver status of the slot's open channel.
    int32_t (*status)(int16_t adapter, int16_t slot);
    int16_t (*baudChange)(int16_t adapter, int32_t code, int16_t onlyIfDifferent, int16_t channel, QString& errText);
    // The text of a driver code ("n/a" forms for unknown codes).
    QString (*errorText)(int32_t code, int16_t slot);
    // The code the channel runs at after a successful start (the requested one unless the
    // family found the channel already running at another).
    int32_t (*actualCode)(int32_t requested);
};

// Nothing opens: start 2, read, write, reset, close and baud change 6, status 0, no wait;
// the code texts of the PCAN drivers.
AdapterOperations notAvailableOperations();
// The code texts of the PCAN drivers (the texts of a family without texts of its own).
QString pcanCodeText(int32_t code);
// "n/a (0x…)" for a code without a text.
QString hexNotAvailable(int32_t code);

// The table of an adapter number (adapter_table.cpp).
const AdapterOperations& adapterOperationsFor(int16_t adapter);

} // namespace kiv::can

namespace kiv::can {
// The table of the adapter in use: the one chosen when the interface started, chosen again
// only when gCanInterface has changed since (can_access.cpp).
const AdapterOperations& activeAdapterOperations();
// The reason of the last transport failure of the family's driver library ("" when none
// since the last start or baud change): the kernel's or the bus's own words (can_access.cpp).
QString transportErrorText(int16_t adapter);
} // namespace kiv::can
