/*
 * Defines the KIV_CANDB_GLOBALS and resets them from the same list.
 */
#include "editors/candb/candb_globals.h"

KIV_DEFINE_GLOBALS(KIV_CANDB_GLOBALS)

namespace kiv::candb {
void resetCandbGlobals() { KIV_RESET_GLOBALS(KIV_CANDB_GLOBALS) }
} // namespace kiv::candb
