#include "shell/settings/settings_location.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kiv::settings {

QString userSettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kiv-tevarin");
}

QString settingsFileIn(const QString& programFolder, const QString& fileName)
{
    // A portable installation keeps its file beside the program; everything else, a
    // read-only installation and a build tree among them, keeps it per user.
    const QString beside = QDir(programFolder).filePath(fileName);
    const QFileInfo folder(programFolder);
    // Anything standing at that name counts (the INI layer refuses what is not a file).
    if (folder.isDir() && folder.isWritable() && QFileInfo::exists(beside))
        return beside;
    return QDir(userSettingsFolder()).filePath(fileName);
}

} // namespace kiv::settings
