/*
 * Carries out file work for the project folder services through a replaceable set of functions,
 * whose defaults use Qt's file classes. The text and folder helpers further down send their
 * writes, copies and deletions through the set in use, so a replacement affects them too, while
 * reading and some folder queries go straight to Qt. Copies and writes are built in a temporary
 * file first, so a failure while the data is being written leaves the old target in place.
 */
#include "graph/project/project_file_ops.h"

#include "platform/state/port.h"

#include "platform/codepage/codepage.h"
#include "platform/file_lock/file_lock.h"
#include "shell/helpers/path_helpers.h"
#include "shell/helpers/textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace kiv::graph {

namespace {

void makeWritable(const QString& path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner);
}

bool removeOne(const QString& path)
{
    const QFileInfo fi(path);
    // exists() follows links and is false for a link whose target is gone, so the link itself is
    // tested as well.
    if (!fi.exists() && !fi.isSymLink())
        return true;
    if (QFile::remove(path))
        return true;
    // Permissions are changed only after a plain delete failed, because a read-only file can
    // refuse deletion.
    makeWritable(path);
    return QFile::remove(path);
}

bool removeAll(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return true;
    // Hidden and system entries are included, since a single read-only file left out here could
    // make the recursive removal fail.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (!QFileInfo(p).isDir() || QFileInfo(p).isSymLink())
            makeWritable(p);
    }
    makeWritable(folder);
    return dir.removeRecursively();
}

bool copyOne(const QString& source, const QString& target)
{
    if (!QFileInfo(source).isFile())
        return false;
    const QString temp = target + QStringLiteral(".kivcopy");
    // QFile::copy does not overwrite, so a leftover from an interrupted copy would block this one.
    removeOne(temp);
    if (!QFile::copy(source, temp))
        return false;
    // The copy takes over the source's permissions; without this a read-only template would give a
    // read-only project file.
    makeWritable(temp);
    // QFile::rename does not replace an existing file, so the target is removed first, and only
    // once the copy is complete.
    if (!removeOne(target) || !QFile::rename(temp, target)) {
        removeOne(temp);
        return false;
    }
    return true;
}

bool renameOne(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isFile())
        return false;
    // Renaming a file to its own path must stop here, because removing the target would delete the
    // source.
    if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath())
        return true;
    return removeOne(to) && QFile::rename(from, to);
}

QStringList listOne(const QString& folder, const QStringList& patterns)
{
    QDir dir(folder);
    dir.setNameFilters(patterns);
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
}

bool writeOne(const QString& path, const QByteArray& bytes)
{
    // The path keeps its old content until commit(); leaving early after a short write discards
    // the temporary file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

} // namespace

ProjectFilePort fileSystemOps()
{
    // Callers invoke these members without testing them, and calling an empty std::function
    // throws, so a replacement should start from this full set and wrap what it needs.
    ProjectFilePort o;
    o.copyFile = copyOne;
    o.renameFile = renameOne;
    o.removeFile = removeOne;
    o.removeTree = removeAll;
    o.makeFolder = [](const QString& folder) { return QDir().mkpath(folder); };
    o.listFiles = listOne;
    o.writeFile = writeOne;
    o.fileUnlocked = [](const QString& path) { return Check_File_Unlocked(path); };
    o.now = [] { return QDateTime::currentDateTime(); };
    return o;
}

namespace {
using Slot = kiv::state::PortSlot<ProjectFilePort, fileSystemOps>;
} // namespace

ProjectFilePort& projectFilePort() { return Slot::get(); }

void setProjectFilePort(ProjectFilePort ops) { Slot::set(std::move(ops)); }

void resetProjectFilePort() { Slot::reset(); }

QString projectNowText() { return QLocale().toString(projectFilePort().now(), QLocale::ShortFormat); }

namespace {
QByteArray encodeLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += kiv::codepage::toCp1252(line);
        // The last line gets its break too, so lines appended later start on a line of their own.
        bytes += "\r\n";
    }
    return bytes;
}
} // namespace

bool writeProjectTextFile(const QString& path, const QStringList& lines)
{
    return projectFilePort().writeFile(path, encodeLines(lines));
}

bool appendProjectTextFile(const QString& path, const QStringList& lines)
{
    // The old bytes are kept as read, without decoding. If an existing file cannot be read, the
    // function returns before writing, so its content is not replaced by the new lines alone.
    QByteArray bytes;
    if (QFileInfo(path).isFile()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        bytes = f.readAll();
    }
    return projectFilePort().writeFile(path, bytes + encodeLines(lines));
}

bool readProjectTextFile(const QString& path, QStringList& lines)
{
    // Cleared first, so a caller that ignores the return value sees an empty list, not old lines.
    lines.clear();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    lines = kiv::textfile::splitLines(kiv::codepage::fromCp1252(f.readAll()));
    return true;
}

bool copyFolderFiles(const QString& source, const QString& target)
{
    auto& ops = projectFilePort();
    if (!ops.makeFolder(target))
        return false;
    // With the default port a missing source folder lists no files, so the result is true and the
    // target is an empty folder.
    for (const QString& name : ops.listFiles(source, {}))
        if (!ops.copyFile(source + u'/' + name, target + u'/' + name))
            return false;
    return true;
}

bool copyFolderTree(const QString& source, const QString& target)
{
    if (!copyFolderFiles(source, target))
        return false;
    const QDir dir(source);
    // Each sub-folder repeats the whole step, so empty ones are created too. The first failure
    // ends the walk, and what was copied by then stays.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (!copyFolderTree(source + u'/' + sub, target + u'/' + sub))
            return false;
    return true;
}

bool emptyOrCreateFolder(const QString& folder)
{
    auto& ops = projectFilePort();
    if (!QFileInfo(folder).isDir())
        return ops.makeFolder(folder);
    // Only files are deleted; sub-folders and their content remain.
    for (const QString& name : ops.listFiles(folder, {}))
        if (!ops.removeFile(folder + u'/' + name))
            return false;
    return true;
}

QString resolvedPath(const QString& path) { return kiv::helpers::resolveStoredPath(path); }

} // namespace kiv::graph
