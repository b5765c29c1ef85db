// Shared variables of production that the other subsystems read and set: the operator,
// the current article and module type, the order mode and the window flags.
#pragma once

#include "records/user_str.h"
#include "records/verkaufsartikel.h"
#include "records/werksdaten.h"
#include "platform/state/global_list.h"

#include <QString>
#include <QStringList>
#include <cstdint>

#define KIV_PRODUCTION_GLOBALS(X)                                                                  \
    X(USER_STR, gUser)                       /* the logged-in operator; empty Name = nobody */    \
    X(VERKAUFSARTIKEL_STR, gVA)              /* the production window's current article */        \
    X(WERKSDATEN_STR, gFA)                   /* the sequencer's current module type */            \
    X(int16_t, gFA_Mode, 0)                  /* 1 while production works on FA orders */          \
    X(int16_t, gLoginLoaded, 0)              /* 1 while the production login window is loaded */  \
    X(int16_t, gProductionDownloadActive, 0) /* 1 while the sequencer downloads into a module */  \
    X(int16_t, EditOpen, 0)                  /* 1 while the production window's edit is open */   \
    X(QString, gProductionSpecialRoutineTNR) /* ProductionSpecialRoutineTNR: comma list */        \
    X(QStringList, gSpecialRoutineTNR)       /* part numbers with a special routine, by type */  \
    X(int16_t, gSpecialRoutineListOk, 0)     /* 1 once the list holds three numbers */

KIV_DECLARE_GLOBALS(KIV_PRODUCTION_GLOBALS)

namespace kiv::production {
// Every shared variable of production back to its start value.
void resetProductionGlobals();
}
