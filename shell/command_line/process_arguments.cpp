// The words the process was started with.
#include "shell/command_line/process_arguments.h"

#include <QCoreApplication>
#include <optional>

namespace kiv::cmdline {
namespace {
std::optional<QStringList>& kept()
{
    static std::optional<QStringList> words;
    return words;
}
} // namespace

void setProcessArguments(int argc, char** argv)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    kept() = words;
}

QStringList processArguments()
{
    if (kept())
        return *kept();
    return QCoreApplication::arguments().mid(1);
}

} // namespace kiv::cmdline
