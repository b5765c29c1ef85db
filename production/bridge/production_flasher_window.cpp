/*
 * Forwards polling and baud requests to the flasher window through a replaceable port, and passes
 * the baud number on only while gFlasherVisible is 1.
 */
#include "production/bridge/production_flasher_window.h"

#include "platform/state/port.h"

#include "flasher/protocol/protocol_globals.h"

namespace {
ProductionFlasherWindowPort defaults()
{
    ProductionFlasherWindowPort p;
    p.flasherCanPoll = [](bool) {};
    p.flasherBaud = [](int16_t) {};
    p.systemWindowLines = [] { return QStringList(); };
    return p;
}
using Slot = kiv::state::PortSlot<ProductionFlasherWindowPort, defaults>;
} // namespace

ProductionFlasherWindowPort& productionFlasherWindowPort() { return Slot::get(); }

void setProductionFlasherWindowPort(ProductionFlasherWindowPort port) { Slot::set(std::move(port)); }

void resetProductionFlasherWindowPort() { Slot::reset(); }

void Production_Ext_System_Refresh(int16_t baudNumber)
{
    if (gFlasherVisible == 1)
        productionFlasherWindowPort().flasherBaud(baudNumber);
}
