/*
 * Defines the editor's shared variables and resetCandbGlobals from one list.
 */
#include "graph/editors/candb/candb_globals.h"

KIV_DEFINE_GLOBALS(KIV_CANDB_GLOBALS)

namespace kiv::candb {
KIV_GLOBALS_RESET(KIV_CANDB_GLOBALS, resetCandbGlobals)
} // namespace kiv::candb
