// What the CAN automaton and the module selection use of the windows, the shell and the
// adapter layer, in one place. The defaults are the shell's modes and exit, the adapter
// layer's status and the flasher window's routines; the system window binds the module
// list's selection while loaded, the flasher tools the module-test receiver (upward), and
// tests replace members.
#pragma once

#include "can/can_message.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::automaton {

struct AutomatonPort {
    // Modes and services of the shell and the adapter layer.
    std::function<bool()> silentMode;              // gSilentMode: production window loaded
    std::function<bool()> flashCmdMode;            // gFlashCmdMode: command-line flashing
    std::function<bool()> cmdScriptGiven;          // command-line flashing was given a script
    std::function<bool(int16_t channel)> channelOpen;
    // 0 good, 7 adapter was reset, else an error with its text.
    std::function<int16_t(int16_t channel, QString& text)> statusReset;
    std::function<void(int16_t channel)> resetComplete;
    std::function<void(int16_t code, const QString& text)> preExitProcess;   // ends the process
    std::function<QString(uint8_t status)> stopStatusText;

    // Flasher window routines (do nothing when the window is not loaded).
    std::function<void(int16_t count)> scanListUpdate;       // Scan_List_Update
    std::function<void(const QString&)> writeLog;            // Flasher_Write_Log
    std::function<void(const QString&)> statusText;          // Flasher_Status_Text
    std::function<QString()> scanStatusText;                 // Scan_Status_Text
    std::function<void()> listScroll;                        // Flasher_List_Scroll
    // Makes the first line of the module list current and selects it
    // (Teilnehmer_Select_Module); false when the list is empty or the window not loaded.
    std::function<bool()> selectFirstListLine;
    // Module-test receiver hand-over of every received message (while gModtestActive 1).
    std::function<void(const CAN_Message&)> moduleTestReceive;
};

AutomatonPort& automatonPort();
void setAutomatonPort(AutomatonPort port);
// Back to the defaults that do nothing.
void resetAutomatonPort();

} // namespace kiv::automaton
