// Shared variables of graphical programming: graph folders, the open project, the EAGLE
// installations and session, and the results of the EAGLE handshake.
#pragma once

#include "platform/state/global_list.h"
#include "records/graph_records.h"

#include <QString>
#include <cstdint>
#include <vector>

// One EAGLE installation.
struct EAGLE_VERSION_STR {
    QString Path;
    QString Version_Text;
    int16_t Version = 0;
    int16_t SubVersion = 0;
};

using EagleInstallations = std::vector<EAGLE_VERSION_STR>;

// The EAGLE run of this program: the change check's busy mark, the first-start mark of the
// start ULP and the source lines kept by the user-code patching.
struct EAGLE_RUN_STR {
    int16_t Check_Busy = 0;
    int16_t Ulp_Started = 0;
    QString Saved_Limits_Line;
    QString Saved_Refresh_Line;
    QString Saved_Pwm_Timeout_Line;
    QString Saved_Can_Block_Max_Line;
};

using GraphNames = std::vector<QString>;

#define KIV_GRAPH_GLOBALS(X)                                                       \
    X(QString, gGraphFolderName)         /* "Quadrel" */                           \
    X(QString, gGraphBasePath)           /* program folder + "/" + gGraphFolderName */ \
    X(QString, gEagleProgramsFolderName) /* "programs" */                          \
    X(QString, gEagleLbrFolderName)      /* "lbr" */                               \
    X(QString, gProjectName)                                                       \
    X(bool, gProjectOpen, false)                                                   \
    X(EagleInstallations, gEagleInstallations)                                     \
    X(int16_t, gEagleInstallCount, 0)                                              \
    X(int16_t, gEagleInstallIndex, 0)                                              \
    X(int32_t, gEaglePID, 0)             /* process id of the started EAGLE */     \
    X(int64_t, gEagleHwnd, 0)            /* its control panel window, 0 when not found */ \
    X(QString, gEagleRcFolder)           /* folder of EAGLE's user settings file */ \
    X(int16_t, gEagleClosing, 0)         /* 1 while Close_Eagle_TaskID closes EAGLE */ \
    X(int16_t, gManualCompile, 0)        /* a build without EAGLE was asked for */  \
    X(QString, gUlpMD5)                  /* digest of rondel.ulp at the start */    \
    X(QString, gIncMD5)                  /* digest of rdx-makelist.inc at the start */ \
    X(EAGLE_RUN_STR, gEagleRunInfo)                                                \
    X(GraphNames, gGraphDeviceClasses)   /* device classes known to the graph-code check */ \
    X(GraphNames, gGraphUpdateDevices)   /* devices changed between library versions */ \
    X(int16_t, gGraphWindowOpen, 0)           /* 1 while the graphical-programming window is loaded */ \
    X(QString, gDrawingNumber)           /* drawing number of the current function plan */ \
    X(QString, gSWVersion)               /* SWVERSION= of the last completion file */ \
    X(QString, gModuleName)              /* MODULENAME= of the last completion file */ \
    X(bool, gCanInitDisabled, false)     /* user_code.h disables the CAN initialisation */

KIV_DECLARE_GLOBALS(KIV_GRAPH_GLOBALS)

namespace kiv::graph {
// Every variable back to its program-start value (tests).
void resetGraphGlobals();
}
