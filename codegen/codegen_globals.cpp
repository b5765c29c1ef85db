#include "codegen/codegen_globals.h"

int16_t gLibVersion = 0;

namespace kiv::codegen {
void resetCodegenGlobals() { gLibVersion = 0; }
}
