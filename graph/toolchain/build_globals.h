// Shared variables of a project build: where the tool options came from, what the graph-code
// check marked, and the terminal tables of the device-specific code.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <cstdint>
#include <vector>

// One terminal of a combined device: name, net, width ("0" 1-bit, "1" 32-bit), order key.
struct SPECIFIC_TERMINAL_STR {
    QString name;
    QString net;
    QString width;
    QString order;
};

using SpecificTerminals = std::vector<SPECIFIC_TERMINAL_STR>;
using GraphFlags = std::vector<int16_t>;

#define KIV_BUILD_GLOBALS(X)                                                                  \
    X(int16_t, gCompileOptionsFromFile, 0) /* 1: options of an edited compiler_linker.txt */  \
    X(GraphFlags, gGraphCanBlockUsed)      /* per CAN block: used by an IN32_DB_CHECK */      \
    X(bool, gGraphPwmInitChanged, false)   /* the check set a PWM output's init to "1" */    \
    X(SpecificTerminals, gSpecificInputs)                                                     \
    X(int16_t, gSpecificInputCount, 0)                                                        \
    X(SpecificTerminals, gSpecificOutputs)                                                    \
    X(int16_t, gSpecificOutputCount, 0)

KIV_DECLARE_GLOBALS(KIV_BUILD_GLOBALS)

namespace kiv::graph {
// Every build variable back to its start value (tests).
void resetBuildGlobals();
}
