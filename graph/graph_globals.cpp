#include "graph/graph_globals.h"

QString gGraphFolderName;
QString gGraphBasePath;
QString gEagleProgramsFolderName;
QString gEagleLbrFolderName;
QString gProjectPath;
QString gProjectFolder;
QString gProjectName;
bool gProjectOpen = false;

std::vector<EAGLE_VERSION_STR> gEagleInstallations;
int16_t gEagleInstallCount = 0;
int16_t gEagleInstallIndex = 0;
QString gEaglePath;
int16_t gEagleVersionSet = 0;
int16_t gEagleVersionLocked = 0;
int16_t gEagleActive = 0;

int16_t gGrafikOpen = 0;

QString gDrawingNumber;

namespace kiv::graph {
void resetGraphGlobals()
{
    for (QString* s : {&gGraphFolderName, &gGraphBasePath, &gEagleProgramsFolderName, &gEagleLbrFolderName,
                       &gProjectPath, &gProjectFolder, &gProjectName, &gEaglePath, &gDrawingNumber})
        s->clear();
    gProjectOpen = false;
    gEagleInstallations.clear();
    gEagleInstallCount = gEagleInstallIndex = gEagleVersionSet = gEagleVersionLocked = gEagleActive = 0;
    gGrafikOpen = 0;
}
} // namespace kiv::graph
