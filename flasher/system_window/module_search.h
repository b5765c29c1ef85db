// The module search of the system window: finds a module whose baud rate and bootloader
// identifier are unknown, guiding the user through power cycles where needed. A state
// machine ticked by the window's tiSearchModule timer; it reaches the window only through
// its port, so it runs without a window in tests.
#pragma once

#include "can/can_message.h"
#include "flasher/selection/module_selection.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace kiv::flasher {

// What the search reaches of the system window.
struct SearchWindowPort {
    std::function<int()> baudRow;                          // cbBaudrate's selected row
    std::function<void(int row)> selectBaudRow;            // a selection the baud handler acts on
    std::function<void(const QString&)> writeLog;          // Write_Log_Local
    std::function<void()> clearLog;                        // tbLog emptied
    std::function<BlIdControls()> idEditor;                // tbCanID / obCanEXT as data
    std::function<void(const BlIdControls&)> setIdEditor;
    std::function<void(bool)> setCanPollEnabled;           // tiCanPoll
    std::function<void(bool)> setSearchTimerEnabled;       // tiSearchModule
    std::function<void()> scanClick;                       // cbScan_Click
};

// Rows of the baud list in the order the search tries them (125k, 250k, 500k, 100k, 83k,
// 50k, 33k, 20k, 1000k, 800k, 10k).
inline constexpr std::array<int, 11> kBaudSearchOrder{4, 3, 2, 5, 6, 7, 8, 9, 0, 1, 10};

class ModuleSearch {
public:
    void setPort(SearchWindowPort port);
    void resetPort();

    // cdSearchModule_Click: starts the search, or stops a running one.
    void cdSearchModule_Click();
    // cdCancel_Click's part: the search finishes at its next tick.
    void cancel();
    // Search_Modul_Routine: one tick of tiSearchModule.
    void Search_Modul_Routine();

    int16_t state() const { return m_state; }
    const CAN_Message& lastFound() const { return m_lastFound; }

    // Back to idle, nothing remembered (tests, window unload).
    void reset();

private:
    SearchWindowPort m_port;
    int16_t m_state = 0;
    CAN_Message m_lastFound{};
};

// The one search of the system window.
ModuleSearch& moduleSearch();

} // namespace kiv::flasher
