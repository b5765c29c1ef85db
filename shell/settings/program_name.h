// The program's name as the settings file, the start lock and the boxes use it.
#pragma once

#include <QString>

namespace kiv::settings {
// The program file name without extension (gExeName once it is set).
QString programName();
}
