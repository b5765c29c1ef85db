// Program entry: the Qt application and the main window.
#include "shell/command_line/process_arguments.h"
#include "windows/main/mdiform1.h"
#include "windows/main/startup.h"
#include "windows/main/terminate_signal.h"
#include "windows/main/wiring.h"

#include <QApplication>
#include <QByteArrayList>
#include <QLatin1String>
#include <QtGlobal>
#include <cstdlib>
#include <strings.h>

namespace {
QtMessageHandler g_defaultHandler = nullptr;
bool g_platformFallback = false;   // a command-line run tries the platforms in turn

// Standard error holds the program's own lines: what a platform plugin says about features
// it lacks (the offscreen one of a headless run) is dropped.
void programMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QLatin1String category(context.category ? context.category : "");
    const bool lacksFeature = type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"));
    const bool pluginChatter = (type == QtDebugMsg || type == QtInfoMsg) && category.startsWith(QLatin1String("qt.qpa"));
    // a platform of a command-line run's list that cannot start: the next one is taken
    const bool triedPlatform = g_platformFallback && type == QtWarningMsg &&
                               (message.startsWith(QLatin1String("could not connect to display")) ||
                                message.startsWith(QLatin1String("Could not find the Qt platform plugin")) ||
                                message.startsWith(QLatin1String("Could not load the Qt platform plugin")));
    if (lacksFeature || pluginChatter || triedPlatform)
        return;
    if (g_defaultHandler)
        g_defaultHandler(type, context, message);
}
// Before every static initialiser of the program and its libraries (the program's own entry
// in the pre-initialisation array): a signal in the first moments of the start is noted, and
// the start ends with 2 as soon as main() runs.
void installSignalsBeforeStaticInit(int, char**, char**)
{
    kiv::startup::installTerminateSignalHandling();
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const g_preinit)(int, char**, char**) = installSignalsBeforeStaticInit;

// A command-line run (/FLASH_CMD, /GENERATE_S0: the first word decides, in any case).
bool commandLineRun(int argc, char** argv)
{
    return argc > 1 && (strcasecmp(argv[1], "/FLASH_CMD") == 0 || strcasecmp(argv[1], "/GENERATE_S0") == 0);
}

// The platforms a command-line run tries in turn: the one named in QT_QPA_PLATFORM, else the
// desktop's (Wayland first in a Wayland session, X11 where there is a display), and the
// offscreen one last, so that a display that is gone never stops the run.
QByteArray commandLinePlatforms()
{
    QByteArrayList names;
    const QByteArray named = qgetenv("QT_QPA_PLATFORM");
    if (!named.isEmpty()) {
        names = named.split(';');
    } else {
        const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        if (wayland && qgetenv("XDG_SESSION_TYPE") == "wayland")
            names << "wayland";
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            names << "xcb";
        if (wayland && !names.contains("wayland"))
            names << "wayland";
    }
    bool offscreen = false;
    for (const QByteArray& n : names)
        offscreen = offscreen || n.split(':').value(0).trimmed() == "offscreen";
    if (!offscreen)
        names << "offscreen";
    names.removeAll(QByteArray());
    return names.join(';');
}
} // namespace

int main(int argc, char** argv)
{
    // first of all (again, should the pre-initialisation not have run)
    kiv::startup::installTerminateSignalHandling();
    g_defaultHandler = qInstallMessageHandler(programMessages);
    if (commandLineRun(argc, argv)) {
        setenv("QT_QPA_PLATFORM", commandLinePlatforms().constData(), 1);
        g_platformFallback = true;
    }
    else if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt takes none of the words: every one reaches the program's own parser
    kiv::cmdline::setProcessArguments(argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    if (kiv::startup::terminateRequested())
        return 2;
    kiv::wiring::wireProgram();
    if (kiv::startup::terminateRequested())
        return 2;
    // before anything reads or writes the settings or takes an instance slot
    if (kiv::startup::refuseUnreadableProgramFolder(commandLineRun(argc, argv)))
        return kiv::startup::kUnreadableProgramFolderExit;
    MDIForm1 w;
    kiv::startup::closeOnTerminateSignal(&w);
    if (kiv::startup::terminateRequested())
        return 2;
    w.load();
    // Asked to end during the load: the orderly exit, and the start counts as aborted.
    if (kiv::startup::terminateRequested()) {
        w.close();
        return 2;
    }
    w.show();
    w.activateWindow();
    const int rc = app.exec();
    // a session ended by a signal counts as aborted, whatever the window did on its close
    return kiv::startup::terminateRequested() ? 2 : rc;
}
