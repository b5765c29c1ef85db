// The shared state of the symbol-file code.
#include "graph/editors/sym/sym_globals.h"

KIV_DEFINE_GLOBALS(KIV_SYM_GLOBALS)

namespace kiv::sym {
KIV_GLOBALS_RESET(KIV_SYM_GLOBALS, resetSymGlobals)
} // namespace kiv::sym
