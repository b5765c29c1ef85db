// Stand-in for the schematic editor: started with a schematic path, it reads the user
// settings file, the start script and the project line the workbench prepared, logs them to
// <project>/fake_eagle.log, shows a control panel window and writes its user settings file
// when it is closed. FAKE_EAGLE_SCENARIO (comma-separated) changes what it does:
//   write:<name>=<text>  write a file into the project folder
//   copy:<name>=<path>   copy a file into the project folder (graph_code.c, finished.txt)
//   change-ulp           append a line to the decoded rondel.ulp
//   exit:<n>             end at once with exit code n
//   ignore:<k>           refuse the first k close requests
//   title-late:<ms>      title "EAGLE" first, the full title after ms
//   crash                end abnormally shortly after the window shows
// FAKE_EAGLE_RC names the user settings file in $HOME (".eaglerc").
#include "platform/eagle_host/process_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

QString gLogPath;

void logLine(const QString& line)
{
    QFile f(gLogPath);
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromLatin1(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Decoded ULP text: printable characters and line ends only.
bool plainText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = f.readAll();
    if (b.isEmpty() || !b.startsWith("//"))
        return false;
    for (char c : b)
        if (!(c == '\n' || c == '\r' || c == '\t' || (uint8_t(c) >= 32 && uint8_t(c) < 127)))
            return false;
    return true;
}

class ControlPanel : public QWidget {
public:
    int ignoreCloses = 0;
    QString rcPath;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (ignoreCloses > 0) {
            --ignoreCloses;
            logLine(QStringLiteral("close ignored"));
            e->ignore();
            return;
        }
        // EAGLE writes its user settings when it ends.
        QFile rc(rcPath);
        if (rc.open(QIODevice::Append))
            rc.write("Interface.LastClosed = \"" + QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() + "\"\n");
        logLine(QStringLiteral("closed"));
        e->accept();
        QCoreApplication::exit(0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString schematic = args.value(1);
    const QString project = QFileInfo(schematic).absolutePath();
    gLogPath = project + QStringLiteral("/fake_eagle.log");
    logLine(QStringLiteral("argv ") + args.mid(1).join(QStringLiteral(" | ")));

    const QString rcName = qEnvironmentVariable("FAKE_EAGLE_RC", QStringLiteral(".eaglerc"));
    const QString rcPath = qEnvironmentVariable("HOME") + u'/' + rcName;
    QString programs;
    for (const QString& l : readLines(rcPath)) {
        logLine(QStringLiteral("rc ") + l);
        if (l.startsWith(QStringLiteral("Directories.Scr = \"")))
            programs = l.mid(19, l.size() - 20);
    }
    logLine(QStringLiteral("scr3 ") + readLines(programs + QStringLiteral("/eagle.scr")).value(2));
    const QStringList saved = readLines(programs + QStringLiteral("/savepath.cfg"));
    logLine(QStringLiteral("savepath ") + (saved.isEmpty() ? QString() : saved.last()));
    const bool ulpOk = plainText(programs + QStringLiteral("/rondel.ulp"))
                       && plainText(programs + QStringLiteral("/rdx-makelist.inc"));
    logLine(ulpOk ? QStringLiteral("ulp ok") : QStringLiteral("ulp bad"));

    QString version = QStringLiteral("7.5.0");
    for (const QString& part : QFileInfo(args.value(0)).absoluteFilePath().split(u'/'))
        if (part.startsWith(QStringLiteral("eagle-")))
            version = part.mid(6);

    ControlPanel panel;
    panel.rcPath = rcPath;
    int titleLateMs = -1;
    bool crash = false;
    for (const QString& token : qEnvironmentVariable("FAKE_EAGLE_SCENARIO").split(u',', Qt::SkipEmptyParts)) {
        const QString value = token.section(u':', 1);
        if (token.startsWith(QStringLiteral("write:"))) {
            QFile f(project + u'/' + value.section(u'=', 0, 0));
            if (f.open(QIODevice::WriteOnly))
                f.write(value.section(u'=', 1).toUtf8());
        } else if (token.startsWith(QStringLiteral("copy:"))) {
            const QString target = project + u'/' + value.section(u'=', 0, 0);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::remove(target);
            logLine((QFile::copy(value.section(u'=', 1), target) ? QStringLiteral("copied ") : QStringLiteral("not copied "))
                    + value.section(u'=', 0, 0));
        } else if (token == QStringLiteral("change-ulp")) {
            QFile f(programs + QStringLiteral("/rondel.ulp"));
            if (f.open(QIODevice::Append))
                f.write("// edited in EAGLE\r\n");
        } else if (token.startsWith(QStringLiteral("exit:"))) {
            logLine(QStringLiteral("exit ") + value);
            return value.toInt();
        } else if (token.startsWith(QStringLiteral("ignore:"))) {
            panel.ignoreCloses = value.toInt();
        } else if (token.startsWith(QStringLiteral("title-late:"))) {
            titleLateMs = value.toInt();
        } else if (token == QStringLiteral("crash")) {
            crash = true;
        }
    }

    const QString title = QStringLiteral("Control Panel - EAGLE ") + version;
    panel.setWindowTitle(titleLateMs >= 0 ? QStringLiteral("EAGLE") : title);
    panel.resize(320, 200);
    panel.show();

    // Without an X display the window is announced through a window file.
    const bool files = QGuiApplication::platformName() != QStringLiteral("xcb");
    const QString base = kiv::eaglehost::windowFileFolder() + u'/' + QString::number(::getpid()) + QStringLiteral("-1");
    const auto announce = [&](const QString& t) {
        if (!files)
            return;
        QDir().mkpath(kiv::eaglehost::windowFileFolder());
        QFile f(base + QStringLiteral(".window.tmp"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(t.toUtf8());
            f.close();
            QFile::remove(base + QStringLiteral(".window"));
            f.rename(base + QStringLiteral(".window"));
        }
    };
    announce(panel.windowTitle());
    if (titleLateMs >= 0)
        QTimer::singleShot(titleLateMs, &panel, [&] {
            panel.setWindowTitle(title);
            announce(title);
        });

    int closesSeen = 0;
    QTimer closePoll;
    if (files) {
        QObject::connect(&closePoll, &QTimer::timeout, [&] {
            const int n = int(readLines(base + QStringLiteral(".close")).size());
            while (closesSeen < n) {
                ++closesSeen;
                panel.close();
            }
        });
        closePoll.start(20);
    }
    if (crash)
        QTimer::singleShot(200, [] {
            logLine(QStringLiteral("crash"));
            std::raise(SIGKILL);
        });

    const int rc = app.exec();
    if (files) {
        QFile::remove(base + QStringLiteral(".window"));
        QFile::remove(base + QStringLiteral(".close"));
        QFile::remove(base + QStringLiteral(".moves"));
    }
    return rc;
}
