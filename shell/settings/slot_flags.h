// The tables of the program instance slots and their texts in the settings keys
// ApiExeActive and ApiEagleActive.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <array>
#include <cstdint>

constexpr int kApiSlotCount = 6;

using ApiSlotFlags = std::array<int16_t, kApiSlotCount>;
#define KIV_SLOT_GLOBALS(X)                                                   \
    X(int16_t, gApiInstance, 0)    /* this instance's slot */                  \
    X(ApiSlotFlags, gApiExeActive)   /* -1 slot taken */                       \
    X(ApiSlotFlags, gApiEagleActive) /* -1 the slot's instance runs EAGLE */
KIV_DECLARE_GLOBALS(KIV_SLOT_GLOBALS)

// Settings texts of the two tables: the numbers of the set flags, ascending, comma-separated.
QString Api_Exe_Active_Text();
QString Api_Eagle_Active_Text();

namespace kiv::apislots {
// The tables and this instance's slot back to their start values (tests).
void resetSlotFlags();
}
