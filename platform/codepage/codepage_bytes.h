// Windows-1252 for parts of byte buffers: a line of a file read whole, text appended to
// bytes already there.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace kiv::codepage {

// As fromCp1252, for n bytes from bytes.
QString fromCp1252(const char* bytes, qsizetype n);
// As toCp1252, appended to out.
void appendCp1252(QByteArray& out, QStringView text);

} // namespace kiv::codepage
