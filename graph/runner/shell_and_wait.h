// Runs an outside program and waits for its end while window events keep running.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The program could not be started (missing, not executable, no program named): no tool ran.
constexpr int32_t kShellNotStarted = -1;
// The program ended abnormally (crash or killed): it has no exit code of its own.
constexpr int32_t kShellCrashed = -2;

// The command text (program, quoted where it holds blanks, then its arguments) split as
// the C runtime of the Windows tools does and run without a shell, behind the tool wrapper
// setting (BuildToolWrapper) when one is set. The exit code, or one of the values above. A
// program that cannot be started gives kShellNotStarted, never a tool's success, and is
// reported in a box titled "ShellAndWait" when the error handlers are on. No time-out: the
// caller waits until the program has ended.
int32_t ShellAndWait(const QString& commandLine);
// The same for a program and its arguments.
int32_t ShellAndWait(const QString& program, const QStringList& arguments);
