// What the shell and the CAN layer use of the system window: opening it, its option
// flags, the module-search flag and its log box tbLog. The window registers its own
// operations here when it exists; until then a show is only counted.
#pragma once

#include "flasher/protocol/protocol_globals.h" // gFlasherOld, gFlasherVisible

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Value of the system window's check box chFlasherOld (0 or 1).
extern int16_t gFlasherOldOption;
// 1 after an edit of the system window's bootloader id editor (saved at unload).
extern int16_t gBlIdChanged;

// Creates the system window on first use and shows it modeless for generation gFlasherOld.
void frmSystem_Show();
// Unloads the system window when it is loaded.
void frmSystem_Unload();
// Inserts text at the caret of the log box tbLog (dropped while the window is not loaded).
void frmSystem_tbLog_Append(const QString& text);

namespace kiv::flasher {

// The operations of the real window, registered by it.
struct SystemWindowPort {
    std::function<void()> show;
    std::function<void()> unload;
    std::function<void(const QString&)> appendLog;
};
void setSystemWindowPort(SystemWindowPort ops);

// How often it was shown while no window is registered.
int systemWindowShowCount();

// What the real window does, handed in by installSystemWindow() (frm_system.h); from then
// on frmSystem_Show creates and loads it.
struct SystemWindowSteps {
    std::function<void()> show;                     // created and loaded on first use, then shown
    std::function<void()> close;                    // the loaded window closed
    std::function<void(const QString&)> writeLog;   // into the loaded window's tbLog
    std::function<void()> destroy;                  // the loaded window deleted
};
void setSystemWindowSteps(SystemWindowSteps steps);

// Flags and records back to the start state (tests).
void resetSystemWindowServices();

} // namespace kiv::flasher
