/*
 * Probes the pid with signal 0, which delivers nothing, then reads the state letter in /proc to
 * tell a zombie from a running process.
 */
#include "platform/eagle_host/process_alive.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace kiv::eaglehost {

bool processAlive(int64_t pid)
{
    // To kill(), zero and negative numbers mean process groups.
    if (pid <= 0)
        return false;
    // EPERM still proves that the process exists.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state follows the closing bracket of the program name.
    const qsizetype close = line.lastIndexOf(')');
    return !(close >= 0 && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'));
}

} // namespace kiv::eaglehost
