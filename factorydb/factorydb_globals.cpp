/*
 * Defines the shared variables and their common reset from one list.
 */
#include "factorydb/factorydb_globals.h"

KIV_DEFINE_GLOBALS(KIV_FACTORYDB_GLOBALS)

namespace kiv::factorydb {
KIV_GLOBALS_RESET(KIV_FACTORYDB_GLOBALS, resetFactorydbGlobals)
}
