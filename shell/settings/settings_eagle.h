// The settings of section Eagle of the settings file (Product, EaglePath, EagleVersionSet,
// EagleVersionLocked and ProjectPath are variables of the project database and graphical
// programming modules).
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// First-start markers of gInitialStart.
constexpr int16_t kInitialStartSelectProduct = 1441;
constexpr int16_t kInitialStartUpdateProjects = 1331;

#define KIV_SETTINGS_EAGLE_GLOBALS(X)                                                            \
    X(QString, gZNR) /* Znr */                                                                   \
    X(int16_t, gInitialStart, 0) /* InitialStart: first-start marker */                          \
    X(QString, gObjSrcPath) /* ObjSrcPath */                                                     \
    X(QString, gLibmakerHcs08Path) /* LibmakerHcs08Path */                                       \
    X(QString, gLibmakerHcs12xeqPath) /* LibmakerHcs12xeqPath */                                 \
    X(int16_t, gMaxLastProjects, 0) /* MaxLastProjects */                                        \
    X(QStringList, gLastProjects) /* LastProjects0..: recent project files */                    \
    X(QString, gExportUserlibFolder) /* ExportUserlibFolder */

KIV_DECLARE_GLOBALS(KIV_SETTINGS_EAGLE_GLOBALS)
