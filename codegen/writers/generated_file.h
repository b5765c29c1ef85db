// Writing a generated C source: Windows-1252, CR LF after every line, replaced atomically.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kiv::codegen {

// The text in Windows-1252; a character outside it becomes "?" and is named in warnings.
QByteArray encodeWindows1252(const QString& text, QStringList* warnings = nullptr);

struct FileWriteResult {
    bool ok = false;
    QString error;
    QStringList warnings;
};

// Writes the lines (each followed by CR LF) to path through a temporary file in the same
// folder; on failure the old file stays as it was.
FileWriteResult writeGeneratedFile(const QString& path, const QStringList& lines);

} // namespace kiv::codegen
