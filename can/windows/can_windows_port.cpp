#include "can/windows/can_windows_port.h"

#include "platform/state/port.h"

namespace kiv::can {

namespace {

CanWindowsPort defaults()
{
    CanWindowsPort p;
    p.flasherVisible = [] { return false; };
    p.flasherGeometry = [] { return QRect(); };
    p.mainWindowWidth = [] { return 0; };
    p.selectSystemBaudRow = [](int, bool) {};
    p.setClientConfigOpen = [](int16_t) {};
    return p;
}

using Slot = kiv::state::PortSlot<CanWindowsPort, defaults>;

} // namespace

CanWindowsPort& canWindowsPort() { return Slot::get(); }

void setCanWindowsPort(CanWindowsPort port) { Slot::set(std::move(port)); }

void resetCanWindowsPort() { Slot::reset(); }

} // namespace kiv::can
