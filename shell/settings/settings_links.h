// Forwarders for code written while the settings kept their own copies of the shell and
// EAGLE variables: each returns the shared variable itself. New code uses the variables.
#pragma once

#include "graph/graph_globals.h"
#include "shell/shell_globals.h"

namespace kiv::settings::links {
inline int16_t& flashCmdMode() { return gFlashCmdMode; }
inline int16_t& startMode() { return gStartMode; }
inline int16_t& kivMode() { return gKivMode; }
inline QString& appPath() { return gAppPath; }
inline QString& iniFileName() { return gIniFileName; }
inline QString& defFileName() { return gDefFileName; }
inline QString& projectPath() { return gProjectPath; }
inline QString& projectFolder() { return gProjectFolder; }
inline QString& eaglePath() { return gEaglePath; }
inline int16_t& eagleVersionSet() { return gEagleVersionSet; }
inline int16_t& eagleVersionLocked() { return gEagleVersionLocked; }
} // namespace kiv::settings::links
