// What the EAGLE start and end need from the windows: the close-EAGLE button of the
// graphical-programming window and the main window's place in the z-order.
#pragma once

#include <functional>

namespace kiv::graph {

struct EaglePort {
    std::function<void(bool)> setCloseEagleEnabled; // cb_close_eagle
    std::function<void()> lowerMainWindow;          // behind EAGLE's own questions
    std::function<void()> raiseMainWindow;
};
void setEaglePort(EaglePort port);
EaglePort& eaglePort();
void resetEaglePort();

} // namespace kiv::graph
