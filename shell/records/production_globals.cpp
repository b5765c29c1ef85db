/*
 * Defines the production variables and resets them from the same list.
 */
#include "shell/records/production_globals.h"

KIV_DEFINE_GLOBALS(KIV_PRODUCTION_GLOBALS)

namespace kiv::production {
void resetProductionGlobals() { KIV_RESET_GLOBALS(KIV_PRODUCTION_GLOBALS) }
}
