#include "codegen/codegen_globals.h"

#include "codegen/name_check.h"

KIV_DEFINE_GLOBALS(KIV_CODEGEN_GLOBALS)

namespace kiv::codegen {
void resetCodegenGlobals()
{
    gProjectLibVersion = 0;
    KIV_RESET_GLOBALS(KIV_CODEGEN_GLOBALS)
    Init_Name_Check_Tables();
}
// no comparison: the reset fills the name tables, as the start-up does
KIV_REGISTER_RESET(Stores, resetCodegenGlobals)
} // namespace kiv::codegen
