/*
 * Names the program: gExeName, or while that is empty the program file's name without its last
 * suffix.
 */
#include "shell/settings/program_name.h"

#include "shell/shell_globals.h"

#include <QFileInfo>

namespace kiv::settings {

QString programName()
{
    return gExeName.isEmpty() ? QFileInfo(kiv::shell::programFilePath()).completeBaseName() : gExeName;
}

} // namespace kiv::settings
