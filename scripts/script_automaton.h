// The script automaton: runs the command table one step per tick, and the start and end
// of a run with its log file and exit codes.
#pragma once

#include "scripts/script_command.h"

#include <QString>
#include <cstdint>

// One tick; 7 when it only skipped a line that needs no work, else 0.
int16_t Script_Automat();
// gScript_Step + 1, gScript_State 1.
void Script_Next_Step();
// Prepares and starts a run of the command table.
void Script_Automat_Start();
// Ends the run; in a command-line run the process ends here, after a failure with
// failureCode (71 a step failed, 21 the CAN interface refused a rate, 22 the bus failed).
void Script_Automat_Finished(bool success, int16_t failureCode = 71);
// Brings back the rate the run started with, unless a BAUD step chose one; once a run.
// The adapter's refusal, "" when taken or when there is nothing to bring back.
QString Script_Restore_Baud();
// A running script run that cannot go on because of its CAN interface: the reason into the
// run log, then the end with failureCode. false when no run is going.
bool Script_Automat_Interface_Failed(int16_t failureCode, const QString& reason);
// Asks for a number: 0 with value set, 5 when the user gives up.
int16_t Script_User_Input(const QString& prompt, double& value);
// The CAN automaton's end of a download: 1 ok, anything else failed.
void Script_Set_Download_Result(int16_t ok);

namespace kiv::scripts {

// The interval of the timer that drives a run as the script window does.
inline constexpr int kScriptDriveTickMs = 10;
// One tick of that timer: the automaton is called again at once while it only passed a
// line that needs no work, so comment and empty lines cost no tick.
void driveScriptTick();
// Command-line flashing drives every run as the script window does, shown or not.
bool runsDrivenFast();

class ScriptAutomaton {
public:
    int16_t tick();
    // Ticks taken so far, re-entrant ones included (tests).
    int ticks() const { return m_ticks; }
    void resetTicks() { m_ticks = 0; }

    // Values kept from tick to tick.
    uint32_t Start_Tick = 0;
    uint32_t Wait_Time = 0;
    double User_Value = 0;
    int16_t Text_Count = 0;

private:
    int16_t runStep();
    void logLine(const Script_Command& cmd);
    void moduleFrame(Script_Command& cmd);
    void moduleSelect(const Script_Command& cmd);
    void startDownload(const Script_Command& cmd);
    void scanWait();
    void downloadWait();
    void canWrite(Script_Command& cmd);
    void canRead(Script_Command& cmd);
    void canReadCf(Script_Command& cmd);
    void canWait();
    void resetSettings();
    void fail(const QString& text);
    uint32_t elapsed() const;

    bool m_inTick = false;
    int m_ticks = 0;
};

// The one automaton of the program.
ScriptAutomaton& scriptAutomaton();
// Ticks of the script automaton (tests).
int scriptAutomatonSteps();

// The command-line run of the /SCRIPT file: parses it and starts the run; a script that
// cannot be read or has a line in error ends the process with 65.
void startCommandLineScriptRun();
// A command-line script run whose CAN interface did not open: its log file (unless /NOLOG)
// gets the report. 0, or 70 when the log file cannot be written (the report then names it).
int16_t logCommandLineOpenFailure(QString& report);

} // namespace kiv::scripts
