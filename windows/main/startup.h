// The main window's start-up road and its orderly exit, as plain functions: the load in
// its order, the mode dispatch, the first activation, the unload and the timer steps.
// The window registers a view through which these steps reach its controls.
#pragma once

#include <QDate>

class QWidget;
#include <QString>
#include <cstdint>

// The exit cleanup every end of the program goes through.
void Pre_Exit_Commands();

namespace kiv::startup {

// The main window's four timers as the start-up arms them.
struct MainTimers {
    bool tiLogStartup = false;          // 10 ms
    bool tiLogProductionStat = false;   // 30 s
    bool tiDownloadCheckDelay = false;  // 3000 ms
    bool tiProductionUpdater = false;
    int tiProductionUpdaterInterval = 0;
};

// What the start-up and the exit do to the window; every step is a no-op without one.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;
    virtual QWidget* widget() { return nullptr; }
    virtual void setMenuCaptions() {}
    virtual void setGeometryTwips(int left, int top, int width, int height) {}
    virtual void setProgramIcon() {}
    virtual void setAboutCaption(const QString& caption) {}
    virtual void maximize() {}
    virtual void refreshMainCaption() {}
    virtual void updateLastProjectsMenu() {}
    virtual void timersChanged(const MainTimers& timers) {}
    virtual void setMenuItemVisible(const QString& item, bool visible) {}
    virtual void unloadOtherWindows() {}
};

struct MainState {
    MainTimers timers;
    bool zipObjectsCreated = false;
    int captionsSet = 0;           // menu captions set by the load
};
MainState& mainState();

// The window that the steps act on (nullptr: none).
void setView(MainWindowView* view);
MainWindowView* view();

// The load of the main window, in its order. Returns only when the program goes on.
void MDIForm_Load();
// Every activation: the first-start marker opens the update of all projects once.
void MDIForm_Activate();
// Any closing of the main window.
void MDIForm_Unload();

// Timer steps.
void tiLogStartup_Timer();
void tiLogProductionStat_Timer();
// The version check and the production self-update run their own timer steps; the window
// reports here when they stopped their timer.
void timerStopped(const QString& name);

// The number of calendar-day boundaries from the day of recent to today (negative when
// recent lies in the future).
int64_t dayBoundariesSince(const QDate& recent, const QDate& today);

// The shutdown row's title for the current mode.
QString shutdownTitle();

// The steps that other parts of the program carry out: the command-line parse, the S0
// stamping run and the close of the main CAN channel when it is open.
void parseCommandLine();
void generateS0();
void closeMainChannel();

// A program folder whose name is not UTF-8 cannot be named to Qt: the start is refused with
// the reason (standard error, and a box unless it is a command-line run). True when refused.
bool refuseUnreadableProgramFolder(bool commandLineRun);
inline constexpr int kUnreadableProgramFolderExit = 3;

// Everything back to the state before the load (tests).
void resetStartup();

} // namespace kiv::startup
