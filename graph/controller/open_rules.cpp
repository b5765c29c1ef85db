/*
 * Keeps the recent list newest first and decides from a stored date text whether a file has
 * changed.
 */
#include "graph/controller/open_rules.h"

namespace kiv::graphwin {

void updateRecentProjects(QStringList& list, const QString& entry, int maximum)
{
    if (maximum < 1)
        return;
    int at = -1;
    for (int i = list.size() - 1; i >= 0; --i)
        if (list[i] == entry)
            at = i;
    if (at < 0) {
        if (!list.isEmpty() && !list[0].isEmpty()) {
            at = list.size() - 1;
            if (at < maximum - 1) {
                list.append(QString());
                at = list.size() - 1;
            }
        } else {
            list = QStringList{QString()};
            at = 0;
        }
    }
    // Shifts entries down over position at. Reopening C in A, B, C gives C, A, B; a new D with
    // maximum 3 gives D, A, B.
    for (int i = at; i >= 1; --i)
        list[i] = list[i - 1];
    list[0] = entry;
}

bool symDateDiffers(const QString& stored, const QDateTime& fileTime)
{
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return true;
    QDateTime d = QDateTime::fromString(s, Qt::ISODate);
    // Formats are tried until one parses. A date without a time reads as midnight, so it matches
    // only a file changed then.
    for (const char* format : {"dd.MM.yyyy HH:mm:ss", "d.M.yyyy H:mm:ss", "M/d/yyyy h:mm:ss AP", "dd.MM.yyyy"}) {
        if (d.isValid())
            break;
        d = QDateTime::fromString(s, QLatin1String(format));
    }
    if (!d.isValid())
        return true;
    return d.toSecsSinceEpoch() != fileTime.toSecsSinceEpoch();
}

} // namespace kiv::graphwin
