// What the bit-timing calculator window needs of the open project and of the
// graphical-programming window. The defaults answer "no project, no bus".
#pragma once

#include "can/can_bittiming.h"

#include <QString>
#include <cstdint>
#include <array>
#include <functional>
#include <optional>

struct BaudCalculatorPort {
    // A graphical project is open.
    std::function<bool()> projectOpen;
    // The module's oscillator constant (HW_OSC_CLK) and bus clock in whole MHz (HW_BUS_CLK).
    std::function<QString()> oscillatorConstant;
    std::function<int()> busClockMHz;
    // Selected_CAN_Bus of the graphical-programming window; -1 when none is chosen.
    std::function<int()> selectedBus;
    // Number of bit-timing rows of the project (one per bus).
    std::function<int()> busRowCount;
    // Writes the timing into the project's bit-timing row of the bus; false when the
    // project has no such row.
    std::function<bool(int bus, const CAN_Bittiming_Result& row, int16_t clockSource)> writeBusRow;
    // Save_Config_CAN_Baudrate and Refresh_Anzeige_CAN_Baudrate of the graphical window.
    std::function<void()> saveBaudTable;
    std::function<void(int bus)> refreshBus;
    // Left, top and width in twips of the graphical-programming window, when it is loaded;
    // whether the main window is maximised and its width in twips.
    std::function<std::optional<std::array<int, 3>>()> graphWindowTwips;
    std::function<bool()> mainMaximized;
    std::function<int()> mainWidthTwips;
};

void setBaudCalculatorPort(BaudCalculatorPort port);
BaudCalculatorPort& baudCalculatorPort();
