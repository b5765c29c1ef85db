#include "graph/graph_globals.h"

KIV_DEFINE_GLOBALS(KIV_GRAPH_GLOBALS)

namespace kiv::graph {
KIV_GLOBALS_RESET(KIV_GRAPH_GLOBALS, resetGraphGlobals)
} // namespace kiv::graph
