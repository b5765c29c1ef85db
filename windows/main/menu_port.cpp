/*
 * Keeps the MenuPort in use in a PortSlot, whose default is a port with every function member
 * empty.
 */
#include "windows/main/menu_port.h"

#include "platform/state/port.h"

namespace kiv::menu {

namespace {
MenuPort menuDefaults() { return {}; }
} // namespace

MenuPort& menuPort() { return kiv::state::PortSlot<MenuPort, menuDefaults>::get(); }
void setMenuPort(MenuPort port) { kiv::state::PortSlot<MenuPort, menuDefaults>::set(std::move(port)); }

} // namespace kiv::menu
