#include "service/service_window_port.h"

#include "platform/state/port.h"

namespace kiv::service {

namespace {
using Slot = kiv::state::PortSlot<ServiceWindowPort, kiv::state::emptyPort<ServiceWindowPort>>;
ServiceWindowPort& store() { return Slot::get(); }
int state()
{
    return store().mainWindowState ? store().mainWindowState() : -1;
}
} // namespace

void setServiceWindowPort(ServiceWindowPort port) { Slot::set(std::move(port)); }
ServiceWindowPort& serviceWindowPort() { return store(); }

bool besideSystemWindowFits(int systemLeft, int systemWidth, int windowWidth)
{
    const int s = state();
    if (s < 0 || !store().mainWindowWidth)
        return true;
    // 200 twips of room to spare
    return s == 2 && systemLeft + systemWidth + windowWidth + 13 < store().mainWindowWidth();
}

void widenMainWindowFor(int systemWidth, int windowWidth, int marginPixels)
{
    if (state() == 0 && store().setMainWindowWidth)
        store().setMainWindowWidth(windowWidth + systemWidth + marginPixels);
}

} // namespace kiv::service
