// Graphical programming: what the EAGLE start, close and watch need of the main window.
#include "windows/main/wiring.h"

#include "graph/toolchain/watch_eagle.h"
#include "graph/eagle_port.h"
#include "windows/main/mdiform1.h"

#include <QApplication>

namespace kiv::wiring {

namespace {
MDIForm1* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<MDIForm1*>(w))
            return m;
    return nullptr;
}
} // namespace

void wireGraph()
{
    kiv::graph::EaglePort p;
    p.lowerMainWindow = [] {
        if (MDIForm1* m = mainWindow())
            m->lower();
    };
    p.raiseMainWindow = [] {
        if (MDIForm1* m = mainWindow())
            m->raise();
    };
    kiv::graph::setEaglePort(std::move(p));

    // The watch of the EAGLE handshake: the main window back in front when the generated code
    // arrived and after the build. The build's status label comes with the window.
    kiv::graph::EagleWatchPort w;
    w.restoreMainWindow = [] {
        if (MDIForm1* m = mainWindow()) {
            if (m->windowState() & Qt::WindowMinimized)
                m->setWindowState(m->windowState() & ~Qt::WindowMinimized);
            m->raise();
            m->activateWindow();
        }
    };
    w.raiseMainWindow = [] {
        if (MDIForm1* m = mainWindow()) {
            m->raise();
            m->activateWindow();
        }
    };
    kiv::graph::setEagleWatchPort(std::move(w));
}

} // namespace kiv::wiring
