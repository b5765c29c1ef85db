#include "can/can_access_port.h"

#include "platform/state/port.h"

namespace kiv::can {

namespace {
CanAccessPort defaults()
{
    CanAccessPort p;
    p.traceSent = [](const CAN_Message&) {};
    p.flashCmdMode = [] { return false; };
    p.silentMode = [] { return false; };
    p.moduleSearchActive = [] { return false; };
    p.flasherVisible = [] { return false; };
    p.preExitProcess = [](int16_t) {};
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
