/*
 * Holds the callbacks through which the CAN layer reaches run modes, process exit and logs. One
 * shared slot starts with the set built here; callers swap the whole set, or change single members
 * through the returned reference.
 */
#include "can/can_access_port.h"

#include "platform/state/port.h"
#include "records/production_log_record.h"
#include "shell/helpers/batch_exit.h"
#include "shell/shell_globals.h"

namespace kiv::can {

namespace {
CanAccessPort defaults()
{
    // Calling an empty std::function throws, so a member added to the port needs a callable here
    // too.
    CanAccessPort p;
    p.traceSent = [](const CAN_Message&) {};
    p.flashCmdMode = [] { return gFlashCmdMode == 1; };
    p.silentMode = [] { return gSilentMode == 1; };
    p.moduleSearchActive = [] { return false; };
    p.flasherVisible = [] { return false; };
    p.preExitProcess = [](int16_t code) { PreExitProcess(code, QString()); };
    p.productionExtLog = [](const QString&) {};
    p.productionRichText = [](const QString&) {};
    p.systemLog = [](const QString&) {};
    p.busFailure = [](const QString&) {};
    return p;
}
using Slot = kiv::state::PortSlot<CanAccessPort, defaults>;
} // namespace

CanAccessPort& canAccessPort() { return Slot::get(); }

void setCanAccessPort(CanAccessPort port) { Slot::set(std::move(port)); }

void resetCanAccessPort() { Slot::reset(); }

} // namespace kiv::can
