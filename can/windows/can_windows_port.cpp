#include "can/windows/can_windows_port.h"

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

CanWindowsPort& stored()
{
    static CanWindowsPort p = defaults();
    return p;
}

} // namespace

CanWindowsPort& canWindowsPort() { return stored(); }

void setCanWindowsPort(CanWindowsPort port)
{
    CanWindowsPort d = defaults();
    if (!port.flasherVisible) port.flasherVisible = d.flasherVisible;
    if (!port.flasherGeometry) port.flasherGeometry = d.flasherGeometry;
    if (!port.mainWindowWidth) port.mainWindowWidth = d.mainWindowWidth;
    if (!port.selectSystemBaudRow) port.selectSystemBaudRow = d.selectSystemBaudRow;
    if (!port.setClientConfigOpen) port.setClientConfigOpen = d.setClientConfigOpen;
    stored() = std::move(port);
}

void resetCanWindowsPort() { stored() = defaults(); }

} // namespace kiv::can
