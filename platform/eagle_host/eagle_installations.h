// EAGLE installations on this machine: folders eagle-<version> below an installation root.
#pragma once

#include <QString>
#include <vector>

namespace kiv::eaglehost {

struct InstalledEagle {
    QString version; // the text after "eagle-"
    QString target;  // the installation folder
};

// The folders named eagle-<version> directly below root, in name order; none when the root
// is no folder.
std::vector<InstalledEagle> installationsBelow(const QString& root);

// The program of an installation: <target>/bin/eagle, else <target>/eagle; "" when neither
// is a file.
QString eagleProgramOf(const QString& target);

} // namespace kiv::eaglehost
