/*
 * Makes a new generation 0 of a store file: the store is copied to a temporary file, the numbered
 * copies move up by one, and the temporary file then gets its generation name. The planning half
 * is pure; it splits the file name and turns a folder listing into ordered delete and rename
 * steps. Backup_Werksdatenbank carries out those steps through the port from backupFilePort(). The
 * order matters: the folder is listed before the temporary file is made, and the name with 0 is
 * given only after the shift.
 */
#include "factorydb/saves/factory_backup.h"

#include "factorydb/saves/backup_file_ops.h"
#include "factorydb/store/station_info.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

namespace kiv::factorydb::saves {

// The last dot splits, so "a.b.db" gives "a.b" and ".db". A name without a dot, or with its only
// dot in front as in ".db", becomes the base whole, with an empty extension.
void splitStoreName(const QString& fileName, QString& base, QString& ext)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        base = fileName;
        ext.clear();
        return;
    }
    base = fileName.left(dot);
    ext = fileName.mid(dot);
}

// planRotation reads back only the prefix, the digit with its underscore and the extension, so
// underscores inside the computer or user name do no harm.
QString generationName(const QString& base, const QString& ext, int generation, const QString& computer,
                       const QString& user, const QDateTime& time)
{
    return base + QLatin1Char('_') + QString::number(generation) + QLatin1Char('_') + computer + QLatin1Char('_') +
           user + QLatin1Char('_') + time.toString(QStringLiteral("yyyyMMdd_HHmmss")) + ext;
}

std::vector<RotationStep> planRotation(const QStringList& names, const QString& base, const QString& ext,
                                       bool* tooMany)
{
    if (tooMany)
        *tooMany = false;
    const QString prefix = base + QLatin1Char('_');
    const qsizetype l = prefix.size();
    struct Gen {
        QString name;
        int g;
    };
    std::vector<Gen> found;
    for (const QString& n : names) {
        // base + "_" + digit + "_" ... + ext; the part after the digit must still hold "_*" + ext
        if (!n.startsWith(prefix) || !n.endsWith(ext) || n.size() < l + 2 + ext.size())
            continue;
        // The size test above keeps at(l) and at(l + 1) inside the name. isDigit() also accepts
        // digits of other scripts; the comparison with '9' leaves only 0 to 9 for the subtraction
        // below.
        if (!n.at(l).isDigit() || n.at(l).unicode() > '9' || n.at(l + 1) != QLatin1Char('_'))
            continue;
        found.push_back({n, n.at(l).unicode() - '0'});
    }
    if (found.size() > kMaxGenerations) {
        // the rotation keeps ten generations; more than ten is not a folder it made
        if (tooMany)
            *tooMany = true;
        return {};
    }
    // Highest first, so that the old 9 is deleted before 8 becomes 9, and each move goes to a
    // number already vacated.
    std::stable_sort(found.begin(), found.end(), [](const Gen& a, const Gen& b) { return a.g > b.g; });
    std::vector<RotationStep> steps;
    // With base "KIV_Moduldaten" l is 15: "KIV_Moduldaten_3_PC_..." keeps its first 15 characters,
    // gets 4 in place of 3 and keeps the rest, so the station and time of the copy stay in its
    // name.
    for (const Gen& f : found) {
        if (f.g >= 9)
            steps.push_back({f.name, {}});
        else
            steps.push_back({f.name, f.name.left(l) + QString::number(f.g + 1) + f.name.mid(l + 1)});
    }
    return steps;
}

} // namespace kiv::factorydb::saves

using namespace kiv::factorydb::saves;

int16_t Backup_Werksdatenbank(const QString& path, QString* error)
{
    const QString title = QStringLiteral("Backup_Werksdatenbank");
    const QFileInfo store(path);
    const QString folder = store.absolutePath() + QStringLiteral("/Backup");
    if (!Folder_Exists(folder)) {
        kiv::prompt::msgBox(QStringLiteral("Verzeichnis für Datenbankbackup nicht gefunden:\r\n") + folder,
                            kiv::prompt::Critical, title);
        return 0;
    }
    BackupFilePort& ops = backupFilePort();
    QString base, ext;
    splitStoreName(store.fileName(), base, ext);
    bool tooMany = false;
    const std::vector<RotationStep> steps = planRotation(ops.list(folder), base, ext, &tooMany);
    if (tooMany) {
        if (error)
            *error = QStringLiteral("Backup: mehr als zehn Generationen von ") + base + QStringLiteral(" in ") + folder;
        return 3;
    }
    // the snapshot is taken before the rotation, so that a failed copy leaves the generations as
    // they were; a store in use is still rotated and gets no new generation 0
    const bool unlocked = ops.unlocked(path);
    // The leading dot keeps this name outside the prefix planRotation looks for, and the process
    // id keeps the files of two running programs apart.
    const QString temp = folder + QStringLiteral("/.") + base + QStringLiteral(".snapshot-") +
                         QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".tmp");
    QString why;
    if (unlocked) {
        ops.remove(temp, why);  // a stale one from an aborted run; absent is fine
        why.clear();
        if (!ops.snapshot(path, temp, why)) {
            QString ignored;
            ops.remove(temp, ignored);
            if (error)
                *error = QStringLiteral("Backup: ") + why;
            return 3;
        }
    }
    // Deletes stand first in the steps, so a delete that fails returns before any generation has
    // been renamed.
    for (const RotationStep& s : steps) {
        if (s.newName.isEmpty()) {
            if (!ops.remove(folder + QLatin1Char('/') + s.name, why)) {
                QString ignored;
                if (unlocked)
                    ops.remove(temp, ignored);
                if (error)
                    *error = QStringLiteral("Backup: ") + why;
                return 3;
            }
        } else {
            ops.rename(folder + QLatin1Char('/') + s.name, folder + QLatin1Char('/') + s.newName); // a failed move is ignored
        }
    }
    if (!unlocked) {
        kiv::prompt::msgBox(QStringLiteral("Haben Sie die Datei ") + path + QStringLiteral(" geöffnet?\r\n") +
                                QStringLiteral("Datei ist gesperrt, deshalb kann kein Backup erzeugt werden."),
                            kiv::prompt::Critical, title);
        return 0;
    }
    const kiv::factorydb::store::StationInfo st = kiv::factorydb::store::station();
    const QString target = folder + QLatin1Char('/') +
                           generationName(base, ext, 0, st.computerName, st.userName, kiv::factorydb::store::now());
    if (!ops.rename(temp, target)) {
        QString ignored;
        ops.remove(temp, ignored);
        if (error)
            *error = QStringLiteral("Backup: the snapshot could not be named ") + target;
        return 3;
    }
    return 0;
}
