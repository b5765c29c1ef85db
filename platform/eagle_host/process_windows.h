// The top-level windows of another process: list them with their titles, ask one to close,
// move it in the z-order. On X11 through libxcb; where the program shows no X11 windows
// (offscreen), through window files that stand-in programs write into a shared folder.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kiv::eaglehost {

struct ProcessWindow {
    int64_t id = 0;
    QString title;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // The top-level windows of the process that have a title.
    virtual std::vector<ProcessWindow> windowsOf(int64_t pid) = 0;
    // Asks the window to close, as its close box would; false when the request could not be sent.
    virtual bool close(int64_t window) = 0;
    virtual bool raise(int64_t window) = 0;
    virtual bool lower(int64_t window) = 0;
    // -1 above all other windows, 0 back among them, other values raised only.
    virtual bool setTopmost(int64_t window, int mode) = 0;
};

// The window system of this program: X11 when it shows on an X display, else window files.
WindowSystem& windowSystem();
// Tests: replaces the window system (nullptr: the program's own again).
void setWindowSystem(std::unique_ptr<WindowSystem> system);

// X11 through libxcb on the display ("" = $DISPLAY); nullptr when no connection is possible.
std::unique_ptr<WindowSystem> makeX11WindowSystem(const QString& display = {});

// Window files: a window of process p is <folder>/<p>-<n>.window holding its title (UTF-8);
// a close request appends a line to <p>-<n>.close, z-order moves append to <p>-<n>.moves.
std::unique_ptr<WindowSystem> makeFileWindowSystem(const QString& folder);
// The folder of window files: $KIV_WINDOW_FILES, else <temp>/kiv-windows-<user id>.
QString windowFileFolder();

} // namespace kiv::eaglehost
