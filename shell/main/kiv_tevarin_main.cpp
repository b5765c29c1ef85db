// Program entry: the Qt application and the main window.
#include "shell/main/mdiform1.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    MDIForm1 w;
    w.load();
    w.show();
    return app.exec();
}
