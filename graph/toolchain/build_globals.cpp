/*
 * Defines the variables listed in KIV_BUILD_GLOBALS and registers their reset together with a test
 * for the default values.
 */
#include "graph/toolchain/build_globals.h"

KIV_DEFINE_GLOBALS(KIV_BUILD_GLOBALS)

namespace kiv::graph {
void resetBuildGlobals()
{
    KIV_RESET_GLOBALS(KIV_BUILD_GLOBALS)
}

namespace {
bool buildGlobalsAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_BUILD_GLOBALS); }
} // namespace
KIV_REGISTER_RESET(Stores, resetBuildGlobals, &buildGlobalsAtDefaults)
} // namespace kiv::graph
