// What the module service windows use of the main window: its state and width, read when
// they place themselves beside the system window and set when they widen it. Unbound,
// no main window is known (the windows then place themselves beside the system window and
// widen nothing).
#pragma once

#include <functional>

namespace kiv::service {

struct ServiceWindowPort {
    // 0 normal, 1 minimised, 2 maximised; -1 no main window.
    std::function<int()> mainWindowState;
    std::function<int()> mainWindowWidth;          // pixels
    std::function<void(int)> setMainWindowWidth;   // pixels
};
void setServiceWindowPort(ServiceWindowPort port);
ServiceWindowPort& serviceWindowPort();

// Where a window goes beside the system window.
// The module data window: beside it only when the main window is maximised and wide enough
// (always when no main window is known).
bool besideSystemWindowFits(int systemLeft, int systemWidth, int windowWidth);
// The Velk and parameter-mask windows: a main window in its normal state is widened to hold
// both windows and the margin.
void widenMainWindowFor(int systemWidth, int windowWidth, int marginPixels);

} // namespace kiv::service
