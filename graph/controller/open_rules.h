// Rules of opening a project that need no window: the recent-projects list and whether the
// symbol file changed since its last import.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kiv::graphwin {

// Puts entry at the front of the list (exact comparison; the lowest matching index moves).
// A new entry grows the list up to maximum elements, else the last one drops; an empty list
// (one empty element) becomes the entry alone. maximum below 1 leaves the list alone.
void updateRecentProjects(QStringList& list, const QString& entry, int maximum);

// Whether the stored import date (ISO 8601 or an older date text) is empty, unreadable or not
// the file's last change to the second.
bool symDateDiffers(const QString& stored, const QDateTime& fileTime);

} // namespace kiv::graphwin
