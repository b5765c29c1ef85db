/*
 * Takes paths apart as plain text and, in resolveStoredPath alone, matches a stored path against
 * the real file system. The splitting functions trim blanks first; Split_Path knows only the
 * backslash, while the other two pick the separator from the path itself.
 */
#include "shell/helpers/path_helpers.h"

#include <QDir>
#include <QFileInfo>

namespace kiv::helpers {

QString trimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

// Walks down from "/" or the current folder, one component at a time. With a file data/log.txt,
// "Data\LOG.TXT" becomes "./data", then "./data/log.txt", and is returned as "data/log.txt".
QString resolveStoredPath(const QString& path)
{
    if (QFileInfo(path).isFile())
        return path;
    QString p = path;
    p.replace(u'\\', u'/');
    if (QFileInfo(p).isFile())
        return p;
    const QStringList parts = p.split(u'/');
    QString current = p.startsWith(u'/') ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        const QString exact = current == QLatin1String("/") ? u'/' + part : current + u'/' + part;
        // An exact name wins, so a folder is listed only when the spelling differs; among names
        // differing only in case the first listed is taken.
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QString found;
        for (const QString& e : entries)
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        if (found.isEmpty())
            return path;
        current = current == QLatin1String("/") ? u'/' + found : current + u'/' + found;
    }
    if (!p.startsWith(u'/') && current.startsWith(QLatin1String("./")))
        current = current.mid(2);
    // Components may match a folder too, so the end result must still be a file.
    return QFileInfo(current).isFile() ? current : path;
}

} // namespace kiv::helpers

using kiv::helpers::trimBlanks;

namespace {
QChar separatorOf(const QString& path)
{
    return path.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
}
} // namespace

void Split_Path(const QString& path, QString& folder, QString& name)
{
    const QString p = trimBlanks(path);
    const qsizetype pos = p.lastIndexOf(QLatin1Char('\\'));
    if (pos >= 0)
        folder = p.left(pos);
    // Without a backslash pos is -1, so the whole trimmed text is the name.
    name = p.mid(pos + 1);
}

QString Get_Path_Folder(const QString& path)
{
    QString p = trimBlanks(path);
    const QChar sep = separatorOf(p);
    // "/a/b/" thus gives the folder "/a", whereas Get_Path_Name keeps the separator and returns ""
    // for it.
    if (p.endsWith(sep))
        p.chop(1);
    const qsizetype pos = p.lastIndexOf(sep);
    return pos < 0 ? QString() : p.left(pos);
}

QString Get_Path_Name(const QString& path)
{
    const QString p = trimBlanks(path);
    const qsizetype pos = p.lastIndexOf(separatorOf(p));
    return p.mid(pos + 1);
}

QString Join_Array_Text(const QStringList& items, const QString& separator)
{
    return items.join(separator + QLatin1Char(' '));
}

QString Stop_Status_Text(uint8_t status)
{
    switch (status) {
    case 0: return QStringLiteral("OK");
    case 1: return QStringLiteral("NOT_STOP");
    case 2: return QStringLiteral("STOP_PROG(Reset)");
    case 3: return QStringLiteral("STOP_USER_PROG");
    case 4: return QStringLiteral("NO PROG");
    default: return QString::number(status);
    }
}
