// Whole text files as line lists.
#include "shell/helpers/textfile.h"
#include "shell/helpers/line_split.h"

#include "platform/codepage/codepage.h"
#include "platform/codepage/codepage_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace kiv::textfile {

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
        // Skips the LF of a CR LF pair, which would otherwise add an empty line: "a", CR LF, LF,
        // "b" gives "a", "" and "b".
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QString(data + start, n - start));
    return lines;
}

bool pathAccepted(const QString& path, int textFileFlag) { return Check_Path_Name(path, textFileFlag != 0); }

} // namespace kiv::textfile

// The path must match one of two whole forms, so separators cannot be mixed and a bare "run.txt"
// fails. The Windows form starts with a drive, as in "C:\logs\run.txt", or with two backslashes.
bool Check_Path_Name(const QString& path, bool textFileOnly)
{
    const QString element = QStringLiteral("[a-zA-Z_\\-\\s0-9\\.äöüÄÖÜ]+");
    const QString ext = textFileOnly ? QStringLiteral("(txt|log)") : QStringLiteral("[a-zA-Z\\s0-9]{3,}");
    static const auto opts = QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression windowsForm(QStringLiteral("^(?:[\\w]\\:|\\\\)(\\\\") + element + QStringLiteral(")+\\.") + ext
                                             + QStringLiteral("$"),
                                         opts);
    const QRegularExpression posixForm(QStringLiteral("^(/") + element + QStringLiteral(")+\\.") + ext + QStringLiteral("$"),
                                       opts);
    if (!windowsForm.match(path).hasMatch() && !posixForm.match(path).hasMatch())
        return false;
    QString norm = path;
    norm.replace(u'\\', u'/');
    // The element pattern allows dots, so "." and ".." pass it and have to be refused separately.
    for (const QString& part : norm.split(u'/'))
        if (part == QStringLiteral(".") || part == QStringLiteral(".."))
            return false;
    return true;
}

int Read_Textfile(const QString& path, QStringList& lines)
{
    // Whatever the caller's list held is dropped, and each way out leaves at least one entry, so
    // lines[0] can be read even after status 4.
    lines.clear();
    QFile file(path);
    // A pipe or device is never opened: its reader would block.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        lines.append(QString());
        return 4;
    }
    // CR and LF are the same bytes in the code page: each line is decoded on its own
    const QByteArray all = file.readAll();
    // The callback gets pointers into the byte array, which therefore has to live until the loop
    // ends.
    kiv::textfile::forEachLine(all.constData(), all.size(),
                               [&](const char* d, qsizetype n) { lines.append(kiv::codepage::fromCp1252(d, n)); });
    // Only a file without any bytes gets here; a single line end already counts as one empty line
    // and gives 0.
    if (lines.isEmpty()) {
        lines.append(QString());
        return 4;
    }
    return 0;
}

// Null and an empty list differ: null is refused, while an empty list writes an empty file and
// returns 0.
int Save_Textfile(const QString& path, const QStringList* lines, int textFileFlag)
{
    if (!lines || !kiv::textfile::pathAccepted(path, textFileFlag))
        return 4;
    // Adds up one byte per character plus CR LF, only to reserve the buffer once.
    qsizetype size = 0;
    for (const QString& line : *lines)
        size += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    for (const QString& line : *lines) {
        kiv::codepage::appendCp1252(bytes, line);
        bytes += "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the target in commit, so a return before
    // that leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 4;
    if (file.write(bytes) != bytes.size())
        return 4;
    return file.commit() ? 0 : 4;
}
