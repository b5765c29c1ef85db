/*
 * Reads a whole Windows-1252 file into lines, accepting both LF and CRLF ends.
 */
#include "graph/toolchain/text_lines.h"

#include "platform/codepage/codepage.h"

#include <QFile>

namespace kiv::graph {

QStringList textLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = kiv::codepage::fromCp1252(f.readAll()).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // A final line end leaves an empty last piece, which is no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace kiv::graph
