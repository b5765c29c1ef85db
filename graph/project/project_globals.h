// Shared variables of the project folder services: the update mark and the migration flags.
#pragma once

#include "platform/state/global_list.h"

#include <cstdint>

#define KIV_GRAPH_PROJECT_GLOBALS(X)                                              \
    X(int16_t, gProjectUpdated, 0)    /* 1 after a run of Copy_Project_Files went to its end */ \
    X(int16_t, gUsercodeCUpdated, 0)  /* the last update migrated user_code.c */  \
    X(int16_t, gUsercodeHUpdated, 0)  /* the last update migrated user_code.h */

KIV_DECLARE_GLOBALS(KIV_GRAPH_PROJECT_GLOBALS)

namespace kiv::graph {
// The variables above back to their start values, the file operations and the port reset.
void resetGraphProjectGlobals();
}
