/*
 * Defines the listed globals and their shared reset.
 */
#include "records/graph_records.h"

KIV_DEFINE_GLOBALS(KIV_GRAPH_SETTINGS_GLOBALS)

namespace kiv::graph {
KIV_GLOBALS_RESET(KIV_GRAPH_SETTINGS_GLOBALS, resetGraphSettingsGlobals)
}

// Outside the list, so resetGraphSettingsGlobals leaves it unchanged.
int16_t gProjectOpenedForS19 = 0;
