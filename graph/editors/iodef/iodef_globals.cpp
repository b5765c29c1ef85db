/*
 * Turns the KIV_IODEF_GLOBALS list into variable definitions and a reset function.
 */
#include "graph/editors/iodef/iodef_globals.h"

KIV_DEFINE_GLOBALS(KIV_IODEF_GLOBALS)

namespace kiv::iodef {
KIV_GLOBALS_RESET(KIV_IODEF_GLOBALS, resetIoDefGlobals)
} // namespace kiv::iodef
