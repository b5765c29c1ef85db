// Shared variables of the application shell: start and batch modes, the program name
// strings, the program folders and the start-up flags.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <array>
#include <cstdint>

// The program's own version.
inline constexpr const char* kProgramVersion = "V1.39.1";

// Controller families.
inline constexpr int kMcuFamilyCount = 7;
using McuFamilyNames = std::array<QString, kMcuFamilyCount>;

#define KIV_SHELL_GLOBALS(X)                                                              \
    /* Modes */                                                                           \
    X(int16_t, gFlashCmdMode, 0)    /* 1 during command-line flashing */                  \
    X(int16_t, gGenerateS0Mode, 0)  /* 1 during S0 stamping */                            \
    X(int16_t, gKivMode, 0)         /* 1 in maker mode */                                 \
    X(int16_t, gStartMode, 0)       /* 0 normal, 1 flasher, 2 production */               \
    /* Program name strings */                                                            \
    X(QString, gExeName)            /* program file name without extension; also the mutex name */ \
    X(QString, gExeFileName)        /* gExeName + ".exe" */                               \
    X(QString, gProgramTitle)       /* gExeName with "_" replaced by blanks */            \
    X(QString, gMainCaptionPrefix)  /* gProgramTitle + " " */                             \
    X(QString, gIniFileName)        /* gExeName + ".ini" */                               \
    X(QString, gDefFileName)        /* gExeName + ".def" */                               \
    /* Program folders */                                                                 \
    X(QString, gAppPath)            /* folder of the running program */                   \
    X(QString, gDataPath)           /* gAppPath + "/DATA" */                              \
    X(QString, gManualPath)         /* gAppPath + "/Manual" */                            \
    /* Procedures report their run-time failures while this is true. */                  \
    X(bool, gErrorHandlersOn, false)                                                      \
    /* Controller family names and the chosen family. */                                  \
    X(McuFamilyNames, gMcuFamilyNames)                                                    \
    X(int16_t, gMcuFamilyIndex, 0)                                                        \
    X(int16_t, gProjectLibVersion, 0) /* library version of the open project */           \
    X(bool, gStartupDone, false)      /* true once the main window's start-up has finished */ \
    /* 1 while a version check asked from the menu runs (it also reports "no newer version"). */ \
    X(int16_t, gUpdateCheckAsked, 0)

KIV_DECLARE_GLOBALS(KIV_SHELL_GLOBALS)

namespace kiv::shell {
// The name strings derived from the program file name (without extension).
void setProgramNames(const QString& exeName);
// The program folders below appPath.
void setProgramFolders(const QString& appPath);
// Fills gMcuFamilyNames and sets gMcuFamilyIndex to 2 (HCS08).
void fillMcuFamilyNames();
// The running program's file (tests may name another one).
QString programFilePath();
void setProgramFilePath(const QString& path);
// The folder of the running program, as the kernel names it, when that name does not come
// back whole through the system's file-name texts (bytes that are not UTF-8); else empty.
QByteArray programFolderNotUtf8();
// Every shell variable back to its program-start value (tests).
void resetShellGlobals();
} // namespace kiv::shell
