// SQL scripts of the source tree run against SQLite files (benchmarks and fixtures).
#pragma once

#include <QString>
#include <QStringList>

namespace kivtest {

// The statements of a script below the source folder, "--" comment lines left out.
QStringList sqlScriptOf(const QString& relativePath);

// Runs the statements on the SQLite file; false at the first failing one (it is printed).
bool runSqlOnFile(const QString& file, const QStringList& statements);

} // namespace kivtest
