// The parse of the command line into modes and values, and the exits of a bad one.
#pragma once

#include <QString>
#include <QStringList>

// Sets the mode flags and the command-line values; returns 0. An error in flashing or S0
// stamping mode ends the process with its exit code. reportText receives the argument or
// path of an error, or the help text for "/?".
int Parse_Command_Line(QStringList& args, QString& reportText);

namespace kiv::cmdline {

// Outcome of a parse without ending the process: the exit code (0 none) and report text.
struct ParseOutcome {
    int code = 0;
    QString reportText;
    bool reportIsWhole = false;   // reportText is the whole report, not the code's text's tail
};

// Parses and sets the modes and values like Parse_Command_Line, but returns instead of
// ending the process.
ParseOutcome parseArguments(const QStringList& args);

// The IO_DEF database path of a product name in the data folder (an existing file whose
// name differs only in case is found); "" when the name holds a path separator or "..".
QString ioDefPath(const QString& productName);

} // namespace kiv::cmdline
