/*
 * Recognises installations by folder name alone, in text order, so "eagle-10" comes before
 * "eagle-9". Whether a folder holds a program is settled separately, from the target path of an
 * entry found.
 */
#include "platform/eagle_host/eagle_installations.h"

#include <QDir>
#include <QFileInfo>

namespace kiv::eaglehost {

std::vector<InstalledEagle> installationsBelow(const QString& root)
{
    std::vector<InstalledEagle> out;
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return out;
    const QDir dir(root);
    const QString prefix = QStringLiteral("eagle-");
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString name = fi.fileName();
        // The size test drops a folder named just "eagle-"; "eagle-9.6" gives the version "9.6".
        if (name.size() > prefix.size() && name.startsWith(prefix))
            out.push_back({name.mid(prefix.size()), fi.absoluteFilePath()});
    }
    return out;
}

QString eagleProgramOf(const QString& target)
{
    for (const QString& candidate : {target + QStringLiteral("/bin/eagle"), target + QStringLiteral("/eagle")})
        if (QFileInfo(candidate).isFile())
            return candidate;
    return {};
}

} // namespace kiv::eaglehost
