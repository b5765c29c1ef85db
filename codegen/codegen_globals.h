// Shared variables of the C table generation (the project's library version is the
// shell's gProjectLibVersion).
#pragma once

#include "platform/state/global_list.h"
#include "shell/shell_globals.h"

#include <QStringList>

#define KIV_CODEGEN_GLOBALS(X)                                                                      \
    X(QStringList, gForbidden_Chars) /* the 18 characters no name may hold, in test order */        \
    X(QStringList, gReserved_Words)  /* the 40 words no name may be */

KIV_DECLARE_GLOBALS(KIV_CODEGEN_GLOBALS)

// Fills gForbidden_Chars and gReserved_Words (once at start-up).
void Init_Name_Check_Tables();

namespace kiv::codegen {
// Back to the start values; the two name tables are filled again, as at start-up.
void resetCodegenGlobals();
}
