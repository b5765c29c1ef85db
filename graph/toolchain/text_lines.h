#pragma once

#include <QString>
#include <QStringList>

namespace kiv::graph {

// The lines of a Windows-1252 text file without their line ends; a file that cannot be read
// gives no lines.
QStringList textLines(const QString& path);

} // namespace kiv::graph
