#include "graph/toolchain/build_globals.h"

#include "graph/toolchain/compile_link.h"
#include "graph/toolchain/watch_eagle.h"

KIV_DEFINE_GLOBALS(KIV_BUILD_GLOBALS)

namespace kiv::graph {
void resetBuildGlobals()
{
    KIV_RESET_GLOBALS(KIV_BUILD_GLOBALS)
    compileLinkBuild().reset();
    eagleWatch().reset();
}

namespace {
bool buildGlobalsAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_BUILD_GLOBALS); }
} // namespace
KIV_REGISTER_RESET(Stores, resetBuildGlobals, &buildGlobalsAtDefaults)
} // namespace kiv::graph
