// The module search of the system window: finds a module whose baud rate and bootloader
// identifier are unknown, guiding the user through power cycles where needed. A state
// machine ticked by the window's tiSearchModule timer; it reaches the window only through
// its port, so it runs without a window.
#pragma once

#include "can/can_message.h"
#include "flasher/selection/module_selection.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

// 1 while the system window's module search runs.
extern int16_t gModuleSearchActive;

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

    // cdSearchModule_Click: starts the search, or stops a running one (through the
    // finishing step at the next tick).
    void cdSearchModule_Click();
    // cdCancel_Click's part: the search finishes at its next tick.
    void cancel();
    // Search_Modul_Routine: one tick of tiSearchModule.
    void Search_Modul_Routine();

    // One guided power cycle; row -1 keeps the baud rate, an empty prompt means text 1836.
    // 0 when the user confirmed the power-on prompt, 2 otherwise.
    int16_t Module_Search_Restart(int row, const QString& powerOnPrompt);
    // One scan probe with frame; timedOut 0 when an answer arrived in answer, else 1.
    void Search_Probe_Scan(CAN_Message& frame, CAN_Message& answer, int16_t& timedOut);
    // Takes a received message as bootloader identifier and starts a scan with it.
    void Search_Take_Found_ID(const CAN_Message& msg);
    // Waits ms \ 100 + 1 slices of 100 ms, then ms mod 100 ms, letting window events run;
    // a stop of the running search ends it early.
    void Wait_Events_ms(int ms);

    int16_t state() const { return m_state; }
    // From the start until the finishing step has run.
    bool active() const { return m_active; }
    const CAN_Message& lastFound() const { return m_lastFound; }
    // 1 after a found module was reported.
    int16_t foundFlag() const { return m_found; }

    // Every wait of the search runs at percent of its time (tests; 100 by default).
    void setTimeScale(int percent);

    // Back to idle, nothing remembered (tests, window unload).
    void reset();

private:
    // State 1, STEP1 to STEP2c of the search, each a step of its own.
    void startTick();
    // Clears the log, keeps the rate and the identifier editor, and shows the common identifier.
    void beginSearch();
    // STEP1: true when the tick ends (an answer taken, or stopped).
    bool sweepCommonIdentifier();
    enum class Heard { Message, Nothing, TickEnded };
    // STEP2: a power cycle, then a listen at every rate; activity tells whether the bus
    // showed errors after it.
    Heard listenAfterPowerCycle(CAN_Message& msg, bool& activity);
    // STEP2a: scans with the identifier of the module's own message.
    void takeStartUpMessage(const CAN_Message& msg);
    // The question for the extended search on a silent bus; false ends the search.
    bool extendedSearchWanted();
    // STEP2b: true when a message arrived in msg.
    bool provokeAtEveryRate(CAN_Message& msg);
    // STEP2c: the last power cycle and the scan right after it.
    void confirmAndScan(const CAN_Message& msg);
    void scanWaitTick();
    void finish();
    void heading(int textId);
    void log(const QString& text);
    void selectRow(int row);
    // Waits ms in steps of at most 5 ms that let window events run; ends early on a stop.
    void pollWait(int ms);
    int scaled(int ms) const;
    // The tick in progress was stopped (cancel, second click, reset by the window).
    bool stopped() const { return m_inTick && m_state == 0; }
    void setHint();

    SearchWindowPort m_port;
    int16_t m_state = 0;
    CAN_Message m_lastFound{};
    bool m_active = false;
    bool m_inTick = false;
    int m_timeScale = 100;

    // Kept from the start to the finishing step.
    int m_savedRow = -1;
    BlIdControls m_savedControls;
    bool m_savedIdValid = false;
    QString m_savedIdText;
    int32_t m_savedMsgType = 0;
    int32_t m_savedNibble = 0;
    int16_t m_found = 0;
    int16_t m_canOpen = 0;
    QString m_hint;                    // appended to the final report
};

// The one search of the system window.
ModuleSearch& moduleSearch();

} // namespace kiv::flasher
