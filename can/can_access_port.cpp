#include "can/can_access_port.h"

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
    return p;
}
} // namespace

CanAccessPort& canAccessPort()
{
    static CanAccessPort p = defaults();
    return p;
}

void setCanAccessPort(CanAccessPort port) { canAccessPort() = std::move(port); }

void resetCanAccessPort() { canAccessPort() = defaults(); }

} // namespace kiv::can
