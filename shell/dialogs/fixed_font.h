// The fixed-pitch font of log and trace panes, chosen once from what the machine has.
#pragma once

#include <QFont>
#include <QString>

namespace kiv::dialogs {

// The family shown for a wanted fixed-pitch family: the wanted one when the font database
// has it as fixed pitch, else "DejaVu Sans Mono", else the first fixed-pitch family installed.
QString fixedPitchFamily(const QString& wanted = QString());
// A font of that family; pointSize <= 0 keeps the default size.
QFont fixedPitchFont(const QString& wanted = QString(), qreal pointSize = 0);

} // namespace kiv::dialogs
