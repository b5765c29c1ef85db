// Shared variables of the factory database, logs and ERP subsystem.
#pragma once

#include "factorydb/logdb/swdaten.h"
#include "platform/state/global_list.h"

#include <cstdint>

#define KIV_FACTORYDB_GLOBALS(X)                                                              \
    X(int16_t, gUpdateZNROpen, 0)    /* 1 while the drawing-number update window is loaded */ \
    X(int16_t, gLogDbMssql, 0)       /* 1: run logs go to the SQL log catalog */              \
    X(int16_t, gWerksdaten_Count, 0) /* rows of the last part-number list read */             \
    X(int16_t, gVA_Count, 0)         /* rows of the last sales-article list read */            \
    X(SwDatenList, gSWDaten_WD)      /* software data of the last test run */                  \
    X(int16_t, gSWDaten_WD_Count, 0)                                                          \
    X(SwDatenList, gSWDaten_VA)      /* software data of the last programming run */           \
    X(int16_t, gSWDaten_VA_Count, 0)

KIV_DECLARE_GLOBALS(KIV_FACTORYDB_GLOBALS)

namespace kiv::factorydb {
// Every shared variable of the subsystem back to its start value.
void resetFactorydbGlobals();
}
