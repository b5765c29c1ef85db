// Graphical programming: what the EAGLE start and close need of the main window.
#include "shell/main/wiring.h"

#include "graph/eagle_port.h"
#include "shell/main/mdiform1.h"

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
}

} // namespace kiv::wiring
