#include "graph/eagle_module.h"

#include "graph/graph_globals.h"
#include "shell/shell_globals.h"

#include <QFileInfo>

void Init_Eagle_Module()
{
    kiv::shell::setProgramFolders(QFileInfo(kiv::shell::programFilePath()).absolutePath());
    gGraphFolderName = QStringLiteral("Quadrel");
    gGraphBasePath = gAppPath + QLatin1Char('/') + gGraphFolderName;
    gEagleProgramsFolderName = QStringLiteral("programs");
    gEagleLbrFolderName = QStringLiteral("lbr");
    gProjectPath = gGraphBasePath + QStringLiteral("/projects");
    gProjectFolder = gProjectPath;
}

int16_t Find_Eagle()
{
    // No EAGLE installation is registered on this platform yet.
    gEagleInstallations.clear();
    gEagleInstallCount = 0;
    return 4;
}
