// SQL scripts of the source tree run against SQLite files (benchmarks and fixtures).
#pragma once

#include <QString>
#include <QStringList>

namespace kivtest {

// The statements of a script text split at ";", "--" comment lines left out, each trimmed,
// none empty.
QStringList sqlStatementsOfText(const QString& text);
// The statements of a script file; none when the file cannot be read.
QStringList sqlStatements(const QString& file);

// The statements of a script below the source folder (sqlStatements).
QStringList sqlScriptOf(const QString& relativePath);

// Runs the statements on the SQLite file; false at the first failing one (it is printed).
bool runSqlOnFile(const QString& file, const QStringList& statements);

// One statement on the SQLite file; a failure fails the running test with the database's error.
void execOnSqlite(const QString& file, const QString& statement);

// The first column of the first row of the query, "<none>" when there is none.
QString scalarOnSqlite(const QString& file, const QString& query);

// Every file below the folder (hidden ones too) as sorted relative paths.
QStringList filesBelow(const QString& folder);

} // namespace kivtest
