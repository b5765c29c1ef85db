/*
 * Defines the variables of KIV_PRODUCTION_GLOBALS and their reset from that one list.
 */
#include "records/production_globals.h"

KIV_DEFINE_GLOBALS(KIV_PRODUCTION_GLOBALS)

namespace kiv::production {
KIV_GLOBALS_RESET(KIV_PRODUCTION_GLOBALS, resetProductionGlobals)
}
