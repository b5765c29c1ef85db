// Shared state of the symbol-file reader, writer and menu tools.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <QStringList>
#include <cstdint>

#define KIV_SYM_GLOBALS(X)                                                                          \
    X(int16_t, gSymFormat50, 0)         /* 1 when the file read last was format 5.0 */            \
    X(QStringList, gSymEnumNames)       /* member names given out by the reading so far */        \
    X(int16_t, gSymEnumNameCount, 0)                                                               \
    X(int16_t, gCANDP_Enum_Prefix, 0)   /* 1: member names get the enumeration's last part */    \
    X(bool, gSymbolconvertInfoShown, false)     /* descriptions shown once per run */             \
    X(bool, gSymbolconvertPCANInfoShown, false)                                                    \
    X(bool, gEnumConvertInfoShown, false)

KIV_DECLARE_GLOBALS(KIV_SYM_GLOBALS)

namespace kiv::sym {
// Every shared variable of the symbol-file code back to its start value.
void resetSymGlobals();
} // namespace kiv::sym
