// Opening the program's windows inside the main window, as the menu opens them (creation,
// load, fitting to their contents, first layout): the figure of each of the ten windows with
// the most controls, beside its target.
#include "can/can_globals.h"
#include "platform/instance_lock/instance_lock.h"
#include "platform/protect/protect.h"
#include "shell/helpers/db_locations.h"
#include "windows/main/mdiform1.h"
#include "windows/main/startup.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/instance_slots.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/all_state.h"
#include "tests/common/window_checks.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "kiv_test_paths.h"

namespace {

// One line of the printout; the number of visible controls decides the order and which windows are
// listed.
struct Figure {
    QString name;
    size_t controls = 0;
    double ms = 0;
};

// Finds an open window by its object name, first among the main window's subwindows and then among
// the top-level windows, for those that open outside it. Hidden windows do not count; null means
// that nothing visible has the name.
QWidget* shown(MDIForm1& main, const QString& name)
{
    for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
        if (s->widget() && s->widget()->objectName() == name && s->isVisible())
            return s->widget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // Set only when the caller has not chosen a platform, and before QApplication is constructed,
    // which is when Qt reads it.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("KIV_BIN_DIR"))
        setenv("KIV_BIN_DIR", KIV_TEST_BIN_DIR, 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // From here to the settings file, locks, keys, the share and the program path are pointed at
    // the temporary folder. This has to be finished before the program is wired and the main
    // window loads.
    kivtest::resetAllState();
    kiv::apislots::setOtherInstanceTest([] { return false; });
    kiv::instance::setLockFolder(dir.path());
    kiv::protect::setKeyFilePath(dir.filePath("key/protect.key"));
    kiv::shell::setProgramFilePath(dir.filePath("KIV_Tevarin"));
    kiv::helpers::setProductionShareFolder(dir.filePath("share"));
    gAppPath = dir.path();
    gIniFileName = QStringLiteral("KIV_Tevarin.ini");
    {
        // The inner scope closes the file, so its content is on disk before the program reads its
        // settings.
        QFile ini(dir.filePath("KIV_Tevarin.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write("[LngPtnr]\r\nLngId=1\r\n[Flasher]\r\nFlasherActive=1\r\n[Production]\r\nProductionActive=1\r\n");
    }
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    kiv::texts::setCommandLine(QStringLiteral("KIV"));
    kiv::wiring::wireProgram();
    MDIForm1 main;
    main.load();
    kiv::can::setDriverFolder(QStringLiteral(KIV_TEST_BIN_DIR));
    main.showNormal();
    // A fixed size gives each run the same area for its layouts.
    main.resize(1280, 960);
    QApplication::processEvents();

    // the start opened the system window: each window is measured from closed
    main.mdiArea()->closeAllSubWindows();
    for (int i = 0; i < int(kiv::windows::Window::Count); ++i)
        kiv::windows::unloadWindow(kiv::windows::Window(i));
    QApplication::processEvents();

    std::vector<Figure> figures;
    for (int i = 0; i < int(kiv::windows::Window::Count); ++i) {
        const auto w = kiv::windows::Window(i);
        if (!kiv::windows::windowBuilt(w))
            continue;
        const QString name = QString::fromLatin1(kiv::windows::windowName(w));
        Figure f{name};
        // Negative means that no modal window has appeared; the timer below writes the first time
        // it sees one.
        double modalMs = -1;
        QElapsedTimer t;
        // a window that opens modal is measured until its loop runs, then closed
        QTimer closer;
        // A modal window runs its own event loop inside showWindow(), which returns only when the
        // window closes. This timer fires within that loop, notes the time and closes the window;
        // without it the program would stand still at the first modal window.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m)
                return;
            // Only the first firing is recorded. The timer may fire again before the window is
            // gone, or for a further box.
            if (modalMs < 0) {
                modalMs = t.nsecsElapsed() / 1e6;
                f.controls = kivtest::visibleControls(m).size();
            }
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        });
        // A zero interval fires as soon as an event loop is idle, so nothing runs between this
        // line and the start of the clock.
        closer.start(0);
        t.start();
        kiv::windows::showWindow(w);
        QApplication::processEvents();
        f.ms = t.nsecsElapsed() / 1e6;
        closer.stop();
        // For a modal window the time after showWindow() would include the closing, so the earlier
        // reading replaces it. A window found neither modal nor visible gets no figure.
        if (modalMs >= 0)
            f.ms = modalMs;
        else if (QWidget* open = shown(main, name))
            f.controls = kivtest::visibleControls(open).size();
        else
            continue;
        figures.push_back(f);
        // Closed and unloaded again, so the next window is also created from nothing and not
        // merely shown.
        main.mdiArea()->closeAllSubWindows();
        kiv::windows::unloadWindow(w);
        QApplication::processEvents();
    }
    std::sort(figures.begin(), figures.end(), [](const Figure& a, const Figure& b) { return a.controls > b.controls; });
    // The check matters because resize() on a shorter list would add empty figures.
    if (figures.size() > 10)
        figures.resize(10);
    for (const Figure& f : figures)
        std::printf("opening %-24s (%3zu controls): %8.2f ms   target < 300 ms\n", qPrintable(f.name), f.controls, f.ms);
    main.close();
    return 0;
}
