// Shared variables of the I/O definition editor.
#pragma once

#include "platform/state/global_list.h"

#include <cstdint>

#define KIV_IODEF_GLOBALS(X) \
    X(int16_t, gIOEditOpen, 0) /* 1 while the I/O definition editor is loaded */

KIV_DECLARE_GLOBALS(KIV_IODEF_GLOBALS)

namespace kiv::iodef {
void resetIoDefGlobals();
}
