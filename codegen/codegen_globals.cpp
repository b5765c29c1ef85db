#include "codegen/codegen_globals.h"

namespace kiv::codegen {
void resetCodegenGlobals() { gProjectLibVersion = 0; }
}
