// Shared variables of the application shell: start and batch modes, the program name
// strings, the program folders and the start-up flags.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The program's own version.
inline constexpr const char* kProgramVersion = "V1.39.1";

// Modes
extern int16_t gFlashCmdMode;     // 1 during command-line flashing
extern int16_t gGenerateS0Mode;   // 1 during S0 stamping
extern int16_t gKivMode;          // 1 in maker mode
extern int16_t gStartMode;        // 0 normal, 1 flasher, 2 production

// Program name strings
extern QString gExeName;            // program file name without extension; also the mutex name
extern QString gExeFileName;        // gExeName + ".exe"
extern QString gProgramTitle;       // gExeName with "_" replaced by blanks
extern QString gMainCaptionPrefix;  // gProgramTitle + " "
extern QString gIniFileName;        // gExeName + ".ini"
extern QString gDefFileName;        // gExeName + ".def"

// Program folders
extern QString gAppPath;     // folder of the running program
extern QString gDataPath;    // gAppPath + "/DATA"
extern QString gManualPath;  // gAppPath + "/Manual"

// Procedures report their run-time failures while this is true.
extern bool gErrorHandlersOn;

// Controller family names and the chosen family.
inline constexpr int kMcuFamilyCount = 7;
extern std::array<QString, kMcuFamilyCount> gMcuFamilyNames;
extern int16_t gMcuFamilyIndex;
// Library version of the open project.
extern int16_t gProjectLibVersion;

// True once the main window's start-up has finished.
extern bool gStartupDone;

// 1 while a version check asked from the menu runs (it also reports "no newer version").
extern int16_t gUpdateCheckAsked;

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
// Every shell variable back to its program-start value (tests).
void resetShellGlobals();
} // namespace kiv::shell
