// What the CAN layer's reports use of the shell, the production log and the system
// window, in one place.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::can {

struct CanServices {
    std::function<bool()> flashCmdMode;          // command-line flashing runs
    std::function<bool()> silentMode;            // production window loaded
    std::function<bool()> moduleSearchActive;    // the system window's module search runs
    std::function<bool()> flasherVisible;        // the system window is shown
    std::function<void(int16_t exitCode)> preExitProcess;   // does not return
    std::function<void(const QString&)> productionExtLog;   // production log line
    std::function<void(const QString&)> productionRichText; // production window's log pane
    std::function<void(const QString&)> systemLog;          // system window's log box
};

// The services in use (bound to the shell's flags and functions); tests may replace
// members and call resetCanServices() after.
CanServices& canServices();
void resetCanServices();

} // namespace kiv::can
