// Shared variables of the C table generation.
#pragma once

#include <cstdint>

// Library version of the open project.
extern int16_t gLibVersion;

namespace kiv::codegen {
void resetCodegenGlobals();
}
