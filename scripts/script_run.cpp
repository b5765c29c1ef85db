// Start and end of script runs, the user input, the download hand-over and the
// command-line run with its log file and exit codes.
#include "can/can_baud_table.h"
#include "flasher/download/download_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "scripts/script_automaton.h"
#include "scripts/script_log.h"
#include "scripts/script_parser.h"
#include "scripts/script_run_port.h"
#include "scripts/script_window_services.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/run_report.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <cstdio>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

int32_t codeOf125k()
{
    QVariant name = QStringLiteral("125k");
    QString err = QStringLiteral(" ");
    int16_t user = 0;
    return Combobox_CAN_Get(CAN_BAUD_TXT_TO_REG, name, err, user).toInt();
}

// The reason of a run that ended because of its CAN interface (Script_Automat_Interface_Failed).
QString interfaceReason;

bool commandLineRun() { return !gCmdScriptFile.isEmpty() && gFlashCmdMode == 1; }

void toStandardError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.trimmed().toLocal8Bit().constData());
    std::fflush(stderr);
}

// The failure text of a command-line run: the log file it names is the one written, none
// after /NOLOG; then the line of the step the run failed in.
QString failureReport()
{
    QString text;
    if (gCmdLogFile == QLatin1String("NO"))
        text = LNG_Get_Text(3086);
    else if (gCmdLogFile.isEmpty())
        text = LNG_Get_Text(2718);
    else
        text = LNG_Get_Text(3085).arg(gCmdLogFile);
    if (gScript_Step >= 0 && size_t(gScript_Step) < gScript_Commands.size())
        text += kCrLf + LNG_Get_Text(3087).arg(QString::number(gScript_Step + 1), gScript_Commands[size_t(gScript_Step)].Line);
    return text;
}

} // namespace

void Script_Automat_Start()
{
    ScriptRunPort& port = scriptRunPort();
    interfaceReason.clear();
    if (!port.systemWindowLoaded())
        port.loadSystemWindow();
    int16_t msgType = 0;
    QString hex;
    int16_t nibble = 0;
    if (port.blIdFromControls(msgType, hex, nibble)) {
        gScript_Saved_BL_ID.MsgType = msgType;
        gScript_Saved_BL_ID.ID = int32_t(hex.toUInt(nullptr, 16));
        gScript_Saved_BL_ID.Nibble = nibble;
    }
    port.blIdToControls(QStringLiteral("1FFFFFF0"), 1, 0);
    gScript_Saved_Baud = gPeakBaudRate;
    gScript_BL_ID_Set = 0;
    gScript_Baud_Set = 0;
    gPeakBaudRate = codeOf125k();
    // a rate the adapter refused leaves the bus at the old one: the run cannot go on
    const QString refused = port.selectBaudCode(gPeakBaudRate);
    gScript_Step = 0;
    gScript_State = 1;
    kiv::scripts::scriptAutomaton().Start_Tick = port.now();
    if (gScriptsVisible != 0 && kiv::scripts::scriptWindowStartLocal()) {
        // the script window drives the run
    } else {
        port.setScriptTimer(true);
        port.disableAllElements(false);
    }
    gScript_Log_Text.clear();
    if (!refused.isEmpty()) {
        // before the first step: the report names no step's line
        gScript_Step = -1;
        Script_Automat_Interface_Failed(21, LNG_Get_Text(4017) + refused);
    }
}

QString Script_Restore_Baud()
{
    if (gScript_Baud_Set != 0)
        return {};
    // 1: brought back (or tried) in this run
    gScript_Baud_Set = 1;
    gPeakBaudRate = gScript_Saved_Baud;
    ScriptRunPort& port = scriptRunPort();
    return port.systemWindowLoaded() ? port.selectBaudCode(gScript_Saved_Baud) : QString();
}

void Script_Automat_Finished(bool success, int16_t failureCode)
{
    ScriptRunPort& port = scriptRunPort();
    gScript_State = 0;
    if (gScript_BL_ID_Set == 0) {
        gBlMsgType = gScript_Saved_BL_ID.MsgType;
        gBootloaderID = gScript_Saved_BL_ID.ID;
        gBootloaderNibble = gScript_Saved_BL_ID.Nibble;
    }
    // the rate of the run's start back: a refusal is written into the log and fails the run
    if (const QString refused = Script_Restore_Baud(); !refused.isEmpty()) {
        const QString reason = LNG_Get_Text(4017) + refused;
        interfaceReason = interfaceReason.isEmpty() ? reason : interfaceReason.trimmed() + kCrLf + reason;
        QString scratch;
        Script_Write_Log(reason + kCrLf, kScriptRed, true, scratch);
        if (success) {
            success = false;
            failureCode = 21;
        }
    }
    if (gScriptsVisible != 0)
        kiv::scripts::scriptWindowFinishedLocal(success);
    if (port.systemWindowLoaded()) {
        port.disableAllElements(true);
        port.setScriptTimer(false);
        port.setCanPoll(true);
        port.blIdToControls(QString::number(uint32_t(gBootloaderID), 16).toUpper(), gBlMsgType > 0 ? 1 : 0,
                            gBootloaderNibble);
    }
    if (gScript_Download_Result == 0) {
        gCanState = 0;
        port.enableFlasherButtons(-1);
    }
    if (gFlashCmdMode == 1 && gCmdScriptFile.isEmpty()) {
        // the script of a command-line S19 file: the run ends the process as a download would
        port.exitProcess(success ? 0 : 1, QString());
        return;
    }
    if (!commandLineRun())
        return;
    if (gCmdLogFile != QLatin1String("NO") && (!success || !gCmdLogFile.isEmpty())) {
        const QString path = gCmdLogFile.isEmpty() ? QStringLiteral("log.txt") : gCmdLogFile;
        if (Script_Write_Log_File(path) != 0) {
            toStandardError(LNG_Get_Text(2613) + QStringLiteral(": ") + path);
            port.exitProcess(70, QString());
            return;
        }
    }
    if (success) {
        toStandardError(QStringLiteral("/SCRIPT") + LNG_Get_Text(2743));
        port.exitProcess(0, QString());
        return;
    }
    // Said once, with the failing step's line; it names only a log file that was written.
    QString report = failureReport();
    if (failureCode != 71)
        report = Cmd_Exit_Report(failureCode, QString(), QString()).trimmed() + kCrLf + interfaceReason.trimmed() +
                 kCrLf + report;
    toStandardError(report);
    kiv::batch::noteRunReport(report, true);
    port.exitProcess(failureCode, report);
}

bool Script_Automat_Interface_Failed(int16_t failureCode, const QString& reason)
{
    if (gScript_State == 0)
        return false;
    interfaceReason = reason;
    QString scratch;
    Script_Write_Log(reason + kCrLf, kScriptRed, true, scratch);
    Script_Automat_Finished(false, failureCode);
    return true;
}

int16_t Script_User_Input(const QString& prompt, double& value)
{
    return scriptRunPort().userInput(prompt, value);
}

void Script_Set_Download_Result(int16_t ok) { gScript_Download_Result = ok == 1 ? 1 : 2; }

namespace kiv::scripts {

void startCommandLineScriptRun()
{
    QString file = gCmdScriptFile;
    int16_t silent = 0;
    QString text;
    int16_t fromS19 = 0;
    QString err;
    gScript_Log_Text.clear();
    const int16_t result = Read_Script_File(file, silent, text, fromS19, err);
    if (result != 0) {
        if (result == 7 && err.isEmpty())
            err = LNG_Get_Text(2953) + file + LNG_Get_Text(2954);
        const QString report = LNG_Get_Text(2611) + file + kCrLf + err;
        toStandardError(report);
        kiv::batch::noteRunReport(report, true);   // said: the exit does not repeat the code's text
        if (gCmdLogFile != QLatin1String("NO"))
            Script_Write_Log_File(gCmdLogFile.isEmpty() ? QStringLiteral("log.txt") : gCmdLogFile);
        scriptRunPort().exitProcess(65, QString());
        return;
    }
    Script_Automat_Start();
}

int16_t logCommandLineOpenFailure(QString& report)
{
    if (!commandLineRun() || gCmdLogFile == QLatin1String("NO"))
        return 0;
    gScript_Log_Text.clear();
    QString scratch;
    Script_Write_Log(report.trimmed() + kCrLf, kScriptRed, true, scratch);
    const QString path = gCmdLogFile.isEmpty() ? QStringLiteral("log.txt") : gCmdLogFile;
    if (Script_Write_Log_File(path) == 0)
        return 0;
    report = report.trimmed() + kCrLf + LNG_Get_Text(2613) + QStringLiteral(": ") + path;
    return 70;
}

} // namespace kiv::scripts
