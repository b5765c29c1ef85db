// Shared variables of the module selection: the selected module's list line and family.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <cstdint>

#define KIV_SELECTION_GLOBALS(X)                                                  \
    X(QString, gModSelectedLine)  /* the list line of the selected module */        \
    /* Controller family of the selected module, an index into gMcuFamilyNames */   \
    /* (2 HCS08, 3 HCS12, 6 HCS08DZ128). */                                         \
    X(int16_t, gModController, 0)

KIV_DECLARE_GLOBALS(KIV_SELECTION_GLOBALS)

namespace kiv::selection {
void resetSelectionGlobals();
}
