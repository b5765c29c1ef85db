// Shared variables of the C table generation (the project's library version is the
// shell's gProjectLibVersion).
#pragma once

#include "shell/shell_globals.h"

namespace kiv::codegen {
void resetCodegenGlobals();
}
