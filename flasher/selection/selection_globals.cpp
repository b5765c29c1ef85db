/*
 * Expands the header's variable list into definitions plus a reset function.
 */
#include "flasher/selection/selection_globals.h"

KIV_DEFINE_GLOBALS(KIV_SELECTION_GLOBALS)

namespace kiv::selection {
KIV_GLOBALS_RESET(KIV_SELECTION_GLOBALS, resetSelectionGlobals)
}
