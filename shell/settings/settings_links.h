// A forwarder for code written while the settings kept their own copy of the program
// folder: it returns the shared variable itself. New code uses the variable.
#pragma once

#include "shell/shell_globals.h"

namespace kiv::settings::links {
inline QString& appPath() { return gAppPath; }
} // namespace kiv::settings::links
