// Start-up and exit steps carried out by other parts of the program.
#include "shell/main/startup.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "graph/graph_globals.h"
#include "shell/helpers/db_locations.h"
#include "shell/settings/settings.h"
#include "shell/settings/settings_links.h"
#include "shell/shell_globals.h"

namespace kiv::startup {

void parseCommandLine() {}

void generateS0() {}

void closeMainChannel()
{
    if (gCanChannelOpen[0] == 0)
        return;
    int16_t channel = 0;
    CAN_Interface_Close(channel);
}

} // namespace kiv::startup

namespace kiv::startup {

// The settings reader keeps its own copies of the shell and EAGLE variables; they are
// handed over around the read.
void readConfig()
{
    namespace links = kiv::settings::links;
    links::flashCmdMode() = gFlashCmdMode;
    links::startMode() = gStartMode;
    links::kivMode() = gKivMode;
    links::appPath() = gAppPath;
    links::iniFileName() = gIniFileName;
    links::defFileName() = gDefFileName;
    links::projectPath() = gProjectPath;
    links::projectFolder() = gProjectFolder;
    links::eaglePath() = gEaglePath;
    links::eagleVersionSet() = gEagleVersionSet;
    links::eagleVersionLocked() = gEagleVersionLocked;
    Read_Config();
    gFlashCmdMode = links::flashCmdMode();
    gStartMode = links::startMode();
    gKivMode = links::kivMode();
    gAppPath = links::appPath();
    gIniFileName = links::iniFileName();
    gProjectPath = links::projectPath();
    gProjectFolder = links::projectFolder();
    gEaglePath = links::eaglePath();
    gEagleVersionSet = links::eagleVersionSet();
    gEagleVersionLocked = links::eagleVersionLocked();
    if (gKivMode == 1) {
        QString report;
        Locate_Databases(report);
    }
}

} // namespace kiv::startup
