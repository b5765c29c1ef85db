// Program entry: the Qt application and the main window.
#include "shell/main/mdiform1.h"
#include "shell/main/terminate_signal.h"
#include "shell/main/wiring.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    kiv::wiring::wireProgram();
    MDIForm1 w;
    kiv::startup::closeOnTerminateSignal(&w);
    w.load();
    // Asked to end during the load: the orderly exit, and the start counts as aborted.
    if (kiv::startup::terminateRequested()) {
        w.close();
        return 2;
    }
    w.show();
    w.activateWindow();
    const int rc = app.exec();
    return rc;
}
