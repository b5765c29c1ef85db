// The rules behind the system window's small controls, without a widget: the digit boxes
// of the identifier editor (flasher/selection/digit_box.h), the activity bar's colour, the baud list's user row, the
// participant tooltip, the reflash group and the baud selection handler.
#pragma once

#include "flasher/selection/digit_box.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kiv::flasher {

// Activity bar: next blink level (10 .. 510) and the red component of a level.
int nextBlinkLevel(int level);
int blinkRed(int level);

// Text of the user-defined baud row: the table name, " [", the code as 4 hex digits, "h]".
QString userBaudRowText(int32_t code);
// Row of a register code in the baud list; the user-defined row for a code the table lacks.
int baudRowOfCode(int32_t code);
// Tooltip of the user-defined row: the rate in kbit/s at 8 MHz followed by "k".
QString userBaudToolTip(int32_t code);

// Row under the mouse in a list: topIndex + y \ rowHeight.
int rowUnderMouse(int topIndex, int y, int rowHeight);
// A row's tooltip is its text when the text (window font) times 0.83 is wider than the list.
bool rowNeedsToolTip(int textWidth, int listWidth);

// Whether the reflash group is enabled by Enable_Buttons.
bool reflashGroupEnabled(bool enable, const QString& reflashPath, int16_t flasherOld);

// The operating instructions of the old generation (CR LF after every line).
QString oldGenerationInstructions();

// What the baud list's click handler reaches.
struct BaudClickPort {
    std::function<QString()> tag;                          // the combo's tag
    std::function<int32_t()> selectedCode;                 // item data of the selected row
    std::function<bool(int32_t& code)> askManualCode;      // Get_Manual_Baudrate; false cancelled
    std::function<void(int row)> selectRowQuietly;         // with the tag "X"
    std::function<void(const QString&)> setUserRowText;
    std::function<void(const QString&)> setToolTip;
    std::function<bool()> adapterOpen;
    std::function<int16_t(int32_t code, QString& errText)> changeBaud;   // 0 done
    std::function<void(const QString& errText)> showError;
    std::function<void(const QString& key)> save;          // Save_Config_INI
};
// cbBaudrate_Click on gPeakBaudRate and gPeakBaudRateUser. A refused change, and a
// cancelled prompt of the user-defined row, bring the former row and code back and save nothing.
void baudListClick(const BaudClickPort& port);

} // namespace kiv::flasher
