// EAGLE's user settings file while the system runs EAGLE: its name, its backup and the
// rewrite that points EAGLE at the system's script and library folders.
#pragma once

#include <QByteArray>
#include <QString>

namespace kiv::graph {

// The file name EAGLE reads its user settings from: setting EagleRcFile (section Eagle),
// ".eaglerc" when unset.
QString eagleRcFileName();
// The name with its ".usr" ending replaced by ext (".bak", ".kiv"), or ext appended.
QString eagleRcSibling(const QString& rcName, const QString& ext);

// The user's settings with Directories.Scr and .Lbr replaced, .Dir dropped, .Cam, .Dru, .Epf
// and .Ulp kept or added, empty lines dropped. The line end of the user's file is kept
// (CR LF when it has none).
QByteArray rewriteEagleRc(const QByteArray& user, const QString& programsFolder, const QString& lbrFolder);

} // namespace kiv::graph
