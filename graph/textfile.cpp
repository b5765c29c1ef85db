// Whole text files as line lists.
#include "graph/textfile.h"

#include "platform/codepage/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kiv::textfile {

// Accepts CR LF, a lone CR and a lone LF, also mixed. "a\r\nb\rc" gives a, b and c. A break at the
// very end adds no empty line, but "a\n\n" gives "a" and "".
QStringList splitLines(const QString& text)
{
    QStringList lines;
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = data[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(QString(data + start, i - start));
        // The LF of a pair is skipped here, else it would count as a second break and add an empty
        // line.
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QString(data + start, n - start));
    return lines;
}

static bool folderCharOk(QChar c)
{
    static const QString umlauts = QStringLiteral("äöüÄÖÜß");
    if (c.unicode() < 128)
        return c.isLetterOrNumber() || c == u' ' || c == u'_' || c == u'-' || c == u'.';
    return umlauts.contains(c);
}

// Takes absolute paths only: a drive letter, a leading slash or a double slash for a network
// share. Backslashes count as slashes.
bool pathAccepted(const QString& rawPath, int textFileFlag)
{
    QString path = rawPath;
    path.replace(u'\\', u'/');
    QString rest;
    if (path.startsWith(QStringLiteral("//")))
        rest = path.mid(2);
    else if (path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == u':' && path[2] == u'/')
        rest = path.mid(3);
    else if (path.startsWith(u'/'))
        rest = path.mid(1);
    else
        return false;
    const QStringList parts = rest.split(u'/');
    if (parts.isEmpty())
        return false;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // A doubled or trailing slash shows up as an empty part and is refused, as are the
        // relative steps "." and "..".
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return false;
        for (QChar c : part)
            if (!folderCharOk(c))
                return false;
    }
    const QString name = parts.last();
    const int dot = int(name.lastIndexOf(u'.'));
    // Refuses a name without a dot and one whose only dot is its first character, such as ".txt".
    if (dot <= 0)
        return false;
    const QString ext = name.mid(dot + 1);
    if (textFileFlag != 0)
        return ext.compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0
            || ext.compare(QStringLiteral("log"), Qt::CaseInsensitive) == 0;
    if (ext.size() < 3)
        return false;
    for (QChar c : ext)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u' ')))
            return false;
    return true;
}

} // namespace kiv::textfile

// lines holds at least one entry on return, so callers may read the first one even after status 4.
// An empty file also gives 4.
int Read_Textfile(const QString& path, QStringList& lines)
{
    lines.clear();
    QFile file(path);
    // A pipe or device is never opened: its reader would block.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        lines.append(QString());
        return 4;
    }
    lines = kiv::textfile::splitLines(kiv::codepage::fromCp1252(file.readAll()));
    if (lines.isEmpty()) {
        lines.append(QString());
        return 4;
    }
    return 0;
}

int Save_Textfile(const QString& path, const QStringList* lines, int textFileFlag)
{
    if (!lines || !kiv::textfile::pathAccepted(path, textFileFlag))
        return 4;
    QByteArray bytes;
    for (const QString& line : *lines) {
        bytes += kiv::codepage::toCp1252(line);
        bytes += "\r\n";
    }
    // The data goes to a temporary file that replaces the target on commit, so an early return
    // leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 4;
    if (file.write(bytes) != bytes.size())
        return 4;
    return file.commit() ? 0 : 4;
}
