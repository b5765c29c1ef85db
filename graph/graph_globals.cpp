/*
 * Defines the KIV_GRAPH_GLOBALS variables and resets them together with the
 * KIV_GRAPH_SETTINGS_GLOBALS ones.
 */
#include "graph/graph_globals.h"

KIV_DEFINE_GLOBALS(KIV_GRAPH_GLOBALS)

namespace kiv::graph {
void resetGraphGlobals() { KIV_RESET_GLOBALS(KIV_GRAPH_GLOBALS) KIV_RESET_GLOBALS(KIV_GRAPH_SETTINGS_GLOBALS) }
} // namespace kiv::graph
