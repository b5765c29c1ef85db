/*
 * Holds one window system for the whole program, chosen from the environment at first use, and
 * implements the kind that works through files in a folder. There a window id packs the two
 * numbers of the file name, and a later request unpacks them to find the file again. A request is
 * a line appended to a file beside the window file, so success means that the line was written,
 * not that the program acted on it.
 */
#include "platform/eagle_host/process_windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace kiv::eaglehost {
namespace {

class FileWindows : public WindowSystem {
public:
    explicit FileWindows(QString folder) : m_folder(std::move(folder)) {}

    std::vector<ProcessWindow> windowsOf(int64_t pid) override
    {
        std::vector<ProcessWindow> out;
        if (pid <= 0)
            return out;
        const QDir dir(m_folder);
        static const QRegularExpression name(QStringLiteral("^(\\d+)-(\\d+)\\.window$"));
        const QStringList files =
            dir.entryList({QString::number(pid) + QStringLiteral("-*.window")}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            const auto m = name.match(f);
            // The wildcard also lets names such as "12-x.window" through; the pattern insists on
            // digits in both places.
            if (!m.hasMatch() || m.captured(1).toLongLong() != pid)
                continue;
            QFile file(dir.filePath(f));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString title = QString::fromUtf8(file.readAll()).trimmed();
            // Process 4321 with the file 4321-7.window gives the id 4321 * 1000 + 7 = 4321007.
            if (!title.isEmpty())
                out.push_back({pid * 1000 + m.captured(2).toLongLong(), title});
        }
        return out;
    }

    bool close(int64_t window) override { return append(window, QStringLiteral(".close"), "close"); }
    bool raise(int64_t window) override { return append(window, QStringLiteral(".moves"), "raise"); }
    bool lower(int64_t window) override { return append(window, QStringLiteral(".moves"), "lower"); }
    bool setTopmost(int64_t window, int mode) override
    {
        return append(window, QStringLiteral(".moves"), QByteArray("topmost ") + QByteArray::number(mode));
    }

private:
    QString base(int64_t window) const
    {
        // Reverses the packing in windowsOf: 4321007 / 1000 = 4321 and 4321007 % 1000 = 7, hence
        // "4321-7".
        return QDir(m_folder).filePath(QString::number(window / 1000) + u'-' + QString::number(window % 1000));
    }
    bool append(int64_t window, const QString& ext, const QByteArray& line)
    {
        // Once the window file is gone the window counts as closed, and no request file is created
        // for it.
        if (window <= 0 || !QFileInfo::exists(base(window) + QStringLiteral(".window")))
            return false;
        QFile f(base(window) + ext);
        if (!f.open(QIODevice::Append))
            return false;
        return f.write(line + '\n') == line.size() + 1;
    }
    QString m_folder;
};

std::unique_ptr<WindowSystem>& installed()
{
    static std::unique_ptr<WindowSystem> s;
    return s;
}

} // namespace

std::unique_ptr<WindowSystem> makeFileWindowSystem(const QString& folder)
{
    QDir().mkpath(folder);
    return std::make_unique<FileWindows>(folder);
}

QString windowFileFolder()
{
    const QString env = qEnvironmentVariable("KIV_WINDOW_FILES");
    if (!env.isEmpty())
        return env;
    return QDir::tempPath() + QStringLiteral("/kiv-windows-") + QString::number(::getuid());
}

WindowSystem& windowSystem()
{
    auto& s = installed();
    if (!s) {
        const bool offscreen = qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen"));
        // makeX11WindowSystem gives nullptr when it cannot connect, so the test below then falls
        // back to files.
        if (!offscreen && !qEnvironmentVariable("DISPLAY").isEmpty())
            s = makeX11WindowSystem();
        if (!s)
            s = makeFileWindowSystem(windowFileFolder());
    }
    return *s;
}

// The previous system is destroyed here, so a reference obtained from windowSystem() earlier must
// not be used afterwards. After nullptr the next windowSystem() call chooses anew.
void setWindowSystem(std::unique_ptr<WindowSystem> system) { installed() = std::move(system); }

} // namespace kiv::eaglehost
