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
} // namespace kiv::graph
