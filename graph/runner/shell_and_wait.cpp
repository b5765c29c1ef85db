/*
 * Starts a program, behind the wrapper from the build settings when there is one, and runs an
 * event loop until it ends. The command text form splits its line and passes the parts to the
 * other form, which returns the exit code, kShellCrashed or, through notStarted, kShellNotStarted.
 */
#include "graph/runner/shell_and_wait.h"

#include "graph/toolchain/compile_link.h"
#include "graph/compile_link_commands.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"

#include <QEventLoop>
#include <QProcess>

namespace {

int32_t notStarted(const QString& program, const QString& why)
{
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + why + QStringLiteral(": ") + program + QStringLiteral("\""),
                            kiv::prompt::Critical, QStringLiteral("ShellAndWait"));
    return kShellNotStarted;
}

} // namespace

int32_t ShellAndWait(const QString& program, const QStringList& arguments)
{
    QString run = program;
    QStringList args = arguments;
    const QString wrapper = kiv::graph::buildSettings().wrapper;
    if (!wrapper.isEmpty()) {
        QStringList w = kiv::graph::splitCommandLine(wrapper);
        if (!w.isEmpty()) {
            // With the wrapper "w -q", the program cc and the argument a.c, w is started with the
            // arguments -q cc a.c.
            run = w.takeFirst();
            args = w + QStringList{program} + arguments;
        }
    }
    if (run.isEmpty())
        return notStarted(program, QStringLiteral("No program"));

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    process.start(run, args);
    // A start can fail inside start() itself. The quit then comes before the loop runs and has no
    // effect, so entering exec would wait for a signal that is already past.
    if (!failedToStart && process.state() != QProcess::NotRunning)
        loop.exec();
    if (failedToStart || process.error() == QProcess::FailedToStart)
        return notStarted(run, process.errorString());
    if (process.exitStatus() != QProcess::NormalExit)
        return kShellCrashed;
    return process.exitCode();
}

int32_t ShellAndWait(const QString& commandLine)
{
    QStringList parts = kiv::graph::splitCommandLine(commandLine);
    if (parts.isEmpty())
        return notStarted(commandLine, QStringLiteral("No program"));
    const QString program = parts.takeFirst();
    return ShellAndWait(program, parts);
}
