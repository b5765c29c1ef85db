// Open flags and the one property of the module service windows that the CAN automaton
// and the module selection read or set.
#pragma once

#include "platform/state/global_list.h"

#include <cstdint>

#define KIV_SERVICE_FLAG_GLOBALS(X)                                                                 \
    /* 1 while the module test window is loaded; the automaton hands messages to its receiver. */   \
    X(int16_t, gModtestActive, 0)                                                                   \
    /* 1 while the customer parameter window is loaded (set by the window). */                      \
    X(int16_t, gOrnWindowOpen, 0)                                                                   \
    /* 1 while the production window downloads to a module; the module data window refuses then. */ \
    X(int16_t, gProdDownloadActive, 0)                                                              \

KIV_DECLARE_GLOBALS(KIV_SERVICE_FLAG_GLOBALS)

namespace kiv::service {
void resetServiceWindowFlags();
}
