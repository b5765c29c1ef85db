// Whole text files of the symbol-file tools: Windows-1252, CR LF, replaced atomically, and
// the error report of a file that cannot be read or written.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kiv::sym {

// The file's lines (CR LF, LF or CR ends); nullopt when it cannot be read (reported
// under procedure).
std::optional<QStringList> readTextLines(const QString& path, const QString& procedure);
// Writes the lines, each followed by CR LF, through a temporary file in the same folder;
// false after a failure, which is reported under procedure and leaves an old file as it was.
bool writeTextLines(const QString& path, const QStringList& lines, const QString& procedure);
// The shared report of an unexpected failure: "ERROR: " + the text in double quotes,
// critical icon, titled with the procedure.
void reportFailure(const QString& procedure, const QString& text);

} // namespace kiv::sym
