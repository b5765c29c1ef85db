// The words the process was started with.
#include "shell/command_line/process_arguments.h"

#include <QCoreApplication>
#include <QFile>
#include <optional>

namespace kiv::cmdline {
namespace {
// The optional tells a start without words (an empty list) from setProcessArguments() never having
// run; only the latter falls back to Qt.
std::optional<QStringList>& kept()
{
    static std::optional<QStringList> words;
    return words;
}
QList<bool>& exact()
{
    static QList<bool> flags;
    return flags;
}
} // namespace

void setProcessArguments(int argc, char** argv)
{
    QStringList words;
    exact().clear();
    for (int i = 1; i < argc; ++i) {
        words << QString::fromLocal8Bit(argv[i]);
        // Encoding the text again must give the same bytes: in UTF-8 a lone byte E4 decodes to
        // U+FFFD and comes back as three bytes, so the flag is false.
        exact() << (QFile::encodeName(words.last()) == QByteArray(argv[i]));
    }
    kept() = words;
}

QStringList processArguments()
{
    if (kept())
        return *kept();
    return QCoreApplication::arguments().mid(1);
}

bool argumentIsExact(int index)
{
    return !kept() || index < 0 || index >= exact().size() || exact()[index];
}

} // namespace kiv::cmdline
