// Shared variables of the CAN database editor: its open flag and the folders of the last
// symbol-file export and import (the graphical-programming window clears both).
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <cstdint>

#define KIV_CANDB_GLOBALS(X)                                                  \
    X(int16_t, gDBEditOpen, 0) /* 1 while the CAN database editor is loaded */ \
    X(QString, SymExportFolder)                                                \
    X(QString, SymImportFolder)

KIV_DECLARE_GLOBALS(KIV_CANDB_GLOBALS)

namespace kiv::candb {
void resetCandbGlobals();
}
