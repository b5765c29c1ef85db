// The one registry of the windows' openers (the windows by name: window_list.h). The menu,
// the system window's buttons and every later window open a window through it:
//
//   kiv::windows::showWindow(kiv::windows::Window::frmModuldaten);
//
// A window is added with one line in KIV_WINDOW_LIST (window_list.h) and one registration in
// the wiring (windows/main/wiring_windows.cpp):
//
//   setWindowOpener(Window::frmMyWindow, {[] { frmMyWindow_Show(); }, [] { frmMyWindow_Unload(); }});
//
// A window without an opener is "not built yet": its menu items and buttons are disabled
// (windowBuilt() false), and a call to show it does nothing (an optional watch sees it).
#pragma once

#include "shell/windows/window_id.h"

#include <functional>

namespace kiv::windows {

// The window's name ("frmSystem").
const char* windowName(Window w);
// The window of a name; Window::Count for a name no window has.
Window windowNamed(const char* name);

struct WindowOpener {
    std::function<void()> show;     // shows the window modeless, creating it on first use
    std::function<void()> unload;   // unloads it when it is loaded (may be empty)
};

// Binds (or with an empty show unbinds) the window's opener.
void setWindowOpener(Window w, WindowOpener opener);
// True when the window has an opener; controls that open it are enabled only then.
bool windowBuilt(Window w);
// Shows the window; for a window not built yet only the watch hears of it.
void showWindow(Window w);
// Unloads the window when it has an unloader.
void unloadWindow(Window w);
// An optional watch of the shows of windows not built yet; reset is called with the registry's.
struct UnbuiltShowWatch {
    std::function<void(Window)> shown;
    std::function<void()> reset;
};
void setUnbuiltShowWatch(UnbuiltShowWatch watch);
// Every opener unbound (tests).
void resetWindowRegistry();

} // namespace kiv::windows
