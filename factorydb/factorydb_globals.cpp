#include "factorydb/factorydb_globals.h"

KIV_DEFINE_GLOBALS(KIV_FACTORYDB_GLOBALS)

namespace kiv::factorydb {
void resetFactorydbGlobals() { KIV_RESET_GLOBALS(KIV_FACTORYDB_GLOBALS) }
}
