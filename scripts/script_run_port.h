// What script runs need of the system window, the bus and the process. The window members
// do nothing until the program binds them; the bus members use the adapter layer and the
// module protocol; tests replace members.
#pragma once

#include "can/can_message.h"
#include "scripts/script_command.h"

#include <QString>
#include <cstdint>
#include <functional>

struct ScriptRunPort {
    // The system window.
    std::function<bool()> systemWindowLoaded;                      // gFlasherVisible
    std::function<void()> loadSystemWindow;
    std::function<void(const QString& hexId, int16_t extended, int16_t nibble)> blIdToControls;
    // The identifier shown: message type (2 extended, 0 standard), hex text, counting digit.
    std::function<bool(int16_t& msgType, QString& hexId, int16_t& nibble)> blIdFromControls;
    // cbBaudrate by module baud number; the adapter's refusal of the rate, "" when taken
    std::function<QString(int16_t baudNr)> selectBaudNr;
    // cbBaudrate by bit-timing code; the adapter's refusal of the rate, "" when taken
    std::function<QString(int32_t baudCode)> selectBaudCode;
    std::function<void()> scanClick;                               // cbScan_Click
    std::function<void(int row)> selectModuleRow;                  // lbTeilnehmer + Teilnehmer_Select_Module
    std::function<void(bool on)> setCanPoll;                       // tiCanPoll
    std::function<void(bool on)> setScriptTimer;                   // tiScript
    std::function<void(bool enable)> disableAllElements;           // Disable_All_Elements
    std::function<void()> clearLog;                                // tbLog
    // The bus and the download.
    std::function<int16_t(QString& errText)> addressModule;        // the selected module, quiet
    std::function<int32_t(CAN_Message& msg)> send;                 // channel 0, no wait
    std::function<int32_t(CAN_Message& msg)> read;                 // channel 0; 0 = one read
    std::function<void()> resetInterface;                          // CAN_Interface_Reset_Complete
    // A plain download of the file (errors returned, not shown): 0 started, else errText.
    std::function<int16_t(QString& file, QString& errText, QString& noteText)> startDownload;
    std::function<void(int16_t mode)> enableFlasherButtons;        // Flasher_Enable_Buttons
    // Module-data commands (codes 16-19, 21-23) after the module was addressed: true when
    // the run goes on; on failure the step has logged its message. Empty: the automaton
    // runs its own module-data step.
    std::function<bool(Script_Command& cmd)> moduleDataStep;
    // The user and the process.
    std::function<void(const QString& text)> showMessage;          // SHOW_MESSAGE box
    std::function<int16_t(const QString& prompt, double& value)> userInput;   // 0 or 5
    // PreExitProcess: the process ends with code; a text is the run's report, already said.
    std::function<void(int16_t code, const QString& text)> exitProcess;
    std::function<uint32_t()> now;                                 // millisecond tick
};

void setScriptRunPort(ScriptRunPort port);
// The bound port; members not bound have their defaults.
ScriptRunPort& scriptRunPort();
