// What the adapter settings windows use of the windows above them: the system window (its
// state, place and bit-rate list) and the flag the main menu reads. The defaults report a
// system window that is not loaded and do nothing; the wiring binds them.
#pragma once

#include <QRect>
#include <cstdint>
#include <functional>

namespace kiv::can {

struct CanWindowsPort {
    std::function<bool()> flasherVisible;               // the system window is loaded
    std::function<QRect()> flasherGeometry;             // its frame, in pixels
    std::function<int()> mainWindowWidth;               // the main window's width, in pixels
    // Selects a row of the system window's bit-rate list; quietly: it does not act on it.
    std::function<void(int row, bool quietly)> selectSystemBaudRow;
    std::function<void(int16_t)> setClientConfigOpen;   // gCanClientConfigOpen
};

CanWindowsPort& canWindowsPort();
void setCanWindowsPort(CanWindowsPort port);
void resetCanWindowsPort();

} // namespace kiv::can
