// What the CAN layer's send-failure reports use of the layers above it: the run modes, the
// process exit, the production log and the system window's log box. The run modes of the
// shell and the records and the process exit are the defaults; the others do nothing until
// the program's wiring binds them (kiv::wiring::wireCanAccess).
#pragma once

#include "can/can_message.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::can {

struct CanAccessPort {
    std::function<void(const CAN_Message&)> traceSent;      // a message handed to the driver
    std::function<bool()> flashCmdMode;          // command-line flashing runs
    std::function<bool()> silentMode;            // production window loaded
    std::function<bool()> moduleSearchActive;    // the system window's module search runs
    std::function<bool()> flasherVisible;        // the system window is shown
    std::function<void(int16_t exitCode)> preExitProcess;   // PreExitProcess: does not return
    std::function<void(const QString&)> productionExtLog;   // production log line
    std::function<void(const QString&)> productionRichText; // production window's log pane
    std::function<void(const QString&)> systemLog;          // system window's log box
    // a command-line run whose bus failed: the reason said and logged, the run ended as a
    // send failure (does not return when bound)
    std::function<void(const QString& reason)> busFailure;
};

// The port in use; tests may replace members.
CanAccessPort& canAccessPort();
void setCanAccessPort(CanAccessPort port);
// Back to the defaults that do nothing.
void resetCanAccessPort();

} // namespace kiv::can
