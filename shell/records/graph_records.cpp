/*
 * Gives the graph settings variables and gProjectOpenedForS19 their one definition.
 */
#include "shell/records/graph_records.h"

KIV_DEFINE_GLOBALS(KIV_GRAPH_SETTINGS_GLOBALS)

int16_t gProjectOpenedForS19 = 0;
