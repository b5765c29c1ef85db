// Shared variables of graphical programming: graph folders, the open project, the EAGLE
// installations and session, and the results of the EAGLE handshake.
#pragma once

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

extern QString gGraphFolderName;          // "Quadrel"
extern QString gGraphBasePath;            // program folder + "/" + gGraphFolderName
extern QString gEagleProgramsFolderName;  // "programs"
extern QString gEagleLbrFolderName;       // "lbr"
extern QString gProjectPath;              // projects root
extern QString gProjectFolder;            // folder of the open project
extern QString gProjectName;
extern bool gProjectOpen;

extern std::vector<EAGLE_VERSION_STR> gEagleInstallations;
extern int16_t gEagleInstallCount;
extern int16_t gEagleInstallIndex;
extern QString gEaglePath;                // eagle program in use
extern int16_t gEagleVersionSet;          // major version of the chosen installation
extern int16_t gEagleVersionLocked;       // 1: the chosen version is used for every project
extern int16_t gEagleActive;              // an EAGLE run of this instance is in progress

extern int16_t gGrafikOpen;               // 1 while the graphical-programming window is loaded

extern QString gDrawingNumber;            // drawing number of the current function plan

namespace kiv::graph {
// Every variable back to its program-start value (tests).
void resetGraphGlobals();
}
