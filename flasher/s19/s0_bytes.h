// The S0 records of a file whose bytes were read already (one read serves all who need them).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kiv::s19 {

// The S0 lines of a file's bytes, in file order, appended.
void s0LinesOf(const QByteArray& bytes, QStringList& s0Lines);
// s19_Parse_S0_Info on the bytes of the file at path.
int parseS0Info(const QString& path, const QByteArray& bytes, QString& errText, QString& baudErrText);

} // namespace kiv::s19
