// The program's windows by name, and the one registry of their openers. The menu, the
// system window's buttons and every later window open a window through it:
//
//   kiv::windows::showWindow(kiv::windows::Window::frmModuldaten);
//
// A window is added with one line in KIV_WINDOW_LIST and one registration in the wiring
// (windows/main/wiring_windows.cpp):
//
//   setWindowOpener(Window::frmMyWindow, {[] { frmMyWindow_Show(); }, [] { frmMyWindow_Unload(); }});
//
// A window without an opener is "not built yet": its menu items and buttons are disabled
// (windowBuilt() false), and a call to show it does nothing (an optional watch sees it).
#pragma once

#include <cstdint>
#include <functional>

// Every window an opener can name, in no particular order.
#define KIV_WINDOW_LIST(X) \
    X(frmSystem)                \
    X(frmScripts)               \
    X(frmModuldaten)            \
    X(frmModuldatenDB)          \
    X(frmModultestEdit)         \
    X(frmEEPROMValues)          \
    X(frmCanClientConfig)       \
    X(frmCanBasic)              \
    X(frmCanVector)             \
    X(frmGenerateLib)           \
    X(frmS19Manage)             \
    X(frmSetupDB)               \
    X(Netz_Form)                \
    X(frmUpdateZNR)             \
    X(frmAddOnVelk)             \
    X(frmAddOnBurnIn)           \
    X(frmAddOnORN)              \
    X(frmImpressum)             \
    X(frmGrafikprogrammierung)  \
    X(frmProjectName)           \
    X(frmUpdateProjects)        \
    X(frmLogin)                 \
    X(frmProduktion)            \
    X(frmDB_Edit)               \
    X(frmPicture)

namespace kiv::windows {

#define KIV_WINDOW_ENUM_(name) name,
enum class Window : int { KIV_WINDOW_LIST(KIV_WINDOW_ENUM_) Count };
#undef KIV_WINDOW_ENUM_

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
