// Where the settings file lies: beside a portable program, else in the user's settings folder.
#pragma once

#include <QString>

namespace kiv::settings {
// $XDG_CONFIG_HOME/kiv-tevarin (default ~/.config/kiv-tevarin).
QString userSettingsFolder();
// programFolder/fileName when that folder is writable and already holds the file (a
// portable installation), else the file of that name in userSettingsFolder().
QString settingsFileIn(const QString& programFolder, const QString& fileName);
}
