/*
 * Defines the KIV_IODEF_GLOBALS and resets them from the same list.
 */
#include "editors/iodef/iodef_globals.h"

KIV_DEFINE_GLOBALS(KIV_IODEF_GLOBALS)

namespace kiv::iodef {
void resetIoDefGlobals() { KIV_RESET_GLOBALS(KIV_IODEF_GLOBALS) }
} // namespace kiv::iodef
