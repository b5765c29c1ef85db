// Shared variables of graphical programming: graph folders, the open project, the EAGLE
// installations and session, and the results of the EAGLE handshake.
#pragma once

#include "platform/state/global_list.h"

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

#define KIV_GRAPH_GLOBALS(X)                                                       \
    X(QString, gGraphFolderName)         /* "Quadrel" */                           \
    X(QString, gGraphBasePath)           /* program folder + "/" + gGraphFolderName */ \
    X(QString, gEagleProgramsFolderName) /* "programs" */                          \
    X(QString, gEagleLbrFolderName)      /* "lbr" */                               \
    X(QString, gProjectPath)             /* projects root */                       \
    X(QString, gProjectFolder)           /* folder of the open project */          \
    X(QString, gProjectName)                                                       \
    X(bool, gProjectOpen, false)                                                   \
    X(EagleInstallations, gEagleInstallations)                                     \
    X(int16_t, gEagleInstallCount, 0)                                              \
    X(int16_t, gEagleInstallIndex, 0)                                              \
    X(QString, gEaglePath)               /* eagle program in use */                \
    X(int16_t, gEagleVersionSet, 0)      /* major version of the chosen installation */ \
    X(int16_t, gEagleVersionLocked, 0)   /* 1: the chosen version is used for every project */ \
    X(int16_t, gEagleActive, 0)          /* an EAGLE run of this instance is in progress */ \
    X(int16_t, gGrafikOpen, 0)           /* 1 while the graphical-programming window is loaded */ \
    X(QString, gDrawingNumber)           /* drawing number of the current function plan */

KIV_DECLARE_GLOBALS(KIV_GRAPH_GLOBALS)

namespace kiv::graph {
// Every variable back to its program-start value (tests).
void resetGraphGlobals();
}
