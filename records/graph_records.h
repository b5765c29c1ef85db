// The variables of graphical programming that the settings file keeps and the flasher
// reads: the projects root and the open project's folder, the EAGLE program and its version,
// the EAGLE run mark, and the mark that a project was opened since the last S19 file dialog.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <cstdint>

#define KIV_GRAPH_SETTINGS_GLOBALS(X)                                                                \
    X(QString, gProjectPath)             /* projects root */                                         \
    X(QString, gProjectFolder)           /* folder of the open project */                            \
    X(QString, gEaglePath)               /* eagle program in use */                                  \
    X(int16_t, gEagleVersionSet, 0)      /* major version of the chosen installation */              \
    X(int16_t, gEagleVersionLocked, 0)   /* 1: the chosen version is used for every project */       \
    X(int16_t, gEagleActive, 0)          /* -1 while an EAGLE run of this instance is in progress */

KIV_DECLARE_GLOBALS(KIV_GRAPH_SETTINGS_GLOBALS)

// 1 when a project was opened since the last S19 file dialog (which then starts in the
// project folder once).
extern int16_t gProjectOpenedForS19;
