/*
 * Answers the placement questions of the service windows through replaceable callbacks, whose
 * defaults look up the shell's main window on each call. A missing window or an empty state
 * callback reads as -1, which permits a place beside the system window and leaves the main
 * window's width alone.
 */
#include "service/service_window_port.h"

#include "platform/state/port.h"
#include "shell/helpers/main_services.h"

#include <QWidget>

namespace kiv::service {

namespace {
// the main window's state and width
ServiceWindowPort defaults()
{
    ServiceWindowPort p;
    p.mainWindowState = [] {
        QWidget* w = kiv::shell::mainWindow();
        if (!w)
            return -1;
        return w->isMaximized() ? 2 : w->isMinimized() ? 1 : 0;
    };
    p.mainWindowWidth = [] {
        QWidget* w = kiv::shell::mainWindow();
        return w ? w->width() : 0;
    };
    p.setMainWindowWidth = [](int width) {
        if (QWidget* w = kiv::shell::mainWindow())
            w->resize(width, w->height());
    };
    return p;
}
using Slot = kiv::state::PortSlot<ServiceWindowPort, defaults>;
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
    // A maximised or minimised main window keeps its width.
    if (state() == 0 && store().setMainWindowWidth)
        store().setMainWindowWidth(windowWidth + systemWidth + marginPixels);
}

} // namespace kiv::service
