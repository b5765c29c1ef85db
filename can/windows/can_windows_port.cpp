/*
 * Keeps the CanWindowsPort through which the adapter windows reach the windows above them, in a
 * slot set up with defaults().
 */
#include "can/windows/can_windows_port.h"

#include "platform/state/port.h"
#include "shell/helpers/main_services.h"

#include <QWidget>

namespace kiv::can {

namespace {

// Each of the five members gets a function, because callers invoke them unchecked and an empty
// std::function throws.
CanWindowsPort defaults()
{
    CanWindowsPort p;
    p.flasherVisible = [] { return false; };
    p.flasherGeometry = [] { return QRect(); };
    p.mainWindowWidth = [] {
        QWidget* w = kiv::shell::mainWindow();
        return w ? w->width() : 0;
    };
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
