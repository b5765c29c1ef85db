// What production steers of the open flasher (system) window: its CAN poll timer and its baud
// box; and what it reads of it: its message list.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>

// The flasher window's baud box follows the baud number while the window is loaded.
void Production_Ext_System_Refresh(int16_t baudNumber);

// The program binds it while the flasher window exists; the defaults do nothing and read no lines.
struct ProductionFlasherWindowPort {
    std::function<void(bool on)> flasherCanPoll;        // the flasher window's tiCanPoll
    std::function<void(int16_t baudNumber)> flasherBaud; // the flasher window's baud combo
    std::function<QStringList()> systemWindowLines;     // its message list (for the run's trace file)
};
ProductionFlasherWindowPort& productionFlasherWindowPort();
void setProductionFlasherWindowPort(ProductionFlasherWindowPort port);
void resetProductionFlasherWindowPort();
