// The script automaton: the tick, the states, line logging and the run-time action of the
// keywords that need no module data.
#include "scripts/script_automaton.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/download/download_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "flasher/selection/selection_globals.h"
#include "can/can_baud_table.h"
#include "scripts/parser/script_numbers.h"
#include "scripts/script_log.h"
#include "scripts/script_module_data.h"
#include "scripts/script_parser.h"
#include "scripts/script_run_port.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

namespace kiv::scripts {
namespace {

// Runs the command table as a state machine that is advanced by calls of Script_Automat. In state
// 1 a tick logs the line at gScript_Step and carries it out; short keywords move on with
// Script_Next_Step, longer ones set gScript_State to a waiting state (2 scan, 3 pause, 4 download,
// 5 and 6 CAN reading) that later ticks poll. Timed waits must set Start_Tick on entry, because
// elapsed counts from it. Steps during which the run may end test gScript_State before advancing,
// as Script_Next_Step would set it back to 1.
const QString kCrLf = QStringLiteral("\r\n");
QString T(int16_t id) { return LNG_Get_Text(id); }

void logText(const QString& text, int32_t colour, bool bold = false)
{
    QString scratch;
    Script_Write_Log(text, colour, bold, scratch);
}

int32_t numberOf(const QString& text)
{
    const auto v = numberValue(text);
    if (!v)
        return 0;
    const double r = roundEven(*v);
    // Limited before the cast, since converting a double outside the int32_t range is undefined;
    // 3000000000 gives 2147483647.
    return r > 2147483647.0 ? 2147483647 : r < -2147483648.0 ? int32_t(-2147483647 - 1) : int32_t(r);
}

// The type-and-serial value of a scanned module.
uint32_t scanValue(int index)
{
    if (index < 0 || index >= int(gScanIdText.size()))
        return 0;
    const auto v = numberValue(gScanIdText[size_t(index)]);
    // The way through int64_t keeps values above 2147483647 intact. The top byte is the type and
    // the lower 24 bits are the serial number: 83886096 is 0x05000010, type 5 and serial number
    // 16.
    return v ? uint32_t(int64_t(*v) & 0xFFFFFFFF) : 0;
}

QString moduleCountLine(int16_t textId, int index)
{
    return T(textId) + QString::number(index + 1) + QStringLiteral(" / ") + QString::number(gModCount) +
           QStringLiteral(" (S/N ") + QString::number(scanValue(index) & 0xFFFFFF) + QStringLiteral(")") + kCrLf;
}

bool moduleSelected() { return gModSelected >= 0 && !gModSelectedLine.isEmpty(); }

} // namespace

ScriptAutomaton& scriptAutomaton()
{
    static ScriptAutomaton a;
    return a;
}

int scriptAutomatonSteps() { return scriptAutomaton().ticks(); }

namespace {
// Assigning a fresh object keeps references from scriptAutomaton() valid, while the kept values,
// the tick count and the re-entry flag go back to their start.
void resetScriptAutomaton() { scriptAutomaton() = ScriptAutomaton(); }
} // namespace
KIV_REGISTER_RESET(Stores, resetScriptAutomaton)

void driveScriptTick()
{
    // The loop ends because each non-zero answer comes from a step that has moved gScript_Step on,
    // and a step past the end of the table answers 0.
    while (Script_Automat() != 0) {
    }
}

bool runsDrivenFast() { return gFlashCmdMode == 1; }

// The 32-bit unsigned difference stays right when the clock wraps: a start at 4294967290 and a
// time of 5 give 11.
uint32_t ScriptAutomaton::elapsed() const { return scriptRunPort().now() - Start_Tick; }

void ScriptAutomaton::fail(const QString& text)
{
    logText(text, kScriptRed, true);
    Script_Automat_Finished(false);
}

int16_t ScriptAutomaton::tick()
{
    ++m_ticks;
    // A step can show a message or ask for input; a tick that arrives meanwhile must not run the
    // same step again. It is counted but does nothing else.
    if (m_inTick)
        return 0;
    m_inTick = true;
    // Clears the flag on every way out, including the direct return of runStep's result in state
    // 1.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};
    switch (gScript_State) {
    case 1: return runStep();
    case 2: scanWait(); break;
    case 3:
        if (elapsed() >= Wait_Time)
            Script_Next_Step();
        break;
    case 4: downloadWait(); break;
    case 5:
    case 6: canWait(); break;
    default:   // 0 included: a tick 5 s after the last wait began ends the run
        if (elapsed() > 5000)
            fail(T(2971) + QString::number(gScript_Step) + kCrLf);
        break;
    }
    return 0;
}

void ScriptAutomaton::logLine(const Script_Command& cmd)
{
    const QString line = quoted(cmd.Line);
    if (cmd.CommentPos <= 0 || cmd.CommentPos > line.size()) {
        logText(line + kCrLf, kScriptBlack);
        return;
    }
    // CommentPos counts from 1: at 10 the first 9 characters are logged in black and the rest from
    // the "#" on in orange; at 1 the whole line is orange.
    const QString before = line.left(cmd.CommentPos - 1);
    if (!before.isEmpty())
        logText(before, kScriptBlack);
    logText(line.mid(cmd.CommentPos - 1) + kCrLf, kScriptOrange);
}

int16_t ScriptAutomaton::runStep()
{
    ScriptRunPort& port = scriptRunPort();
    if (gScript_Step < 0 || size_t(gScript_Step) >= gScript_Commands.size()) {
        // the rate of the run's start back before the run counts as done
        if (const QString refused = Script_Restore_Baud(); !refused.isEmpty()) {
            Script_Automat_Interface_Failed(21, T(4017) + refused);
            return 0;
        }
        logText(kCrLf + T(2961) + kCrLf, kScriptGreen, true);
        Script_Automat_Finished(true);
        return 0;
    }
    Script_Command& cmd = gScript_Commands[size_t(gScript_Step)];
    logLine(cmd);
    switch (cmd.Code) {
    case 0:
    case SC_SET_MCU_TYPE:
        Script_Next_Step();
        return 7;
    case SC_BL_ID:
        port.blIdToControls(cmd.Param1, int16_t(numberOf(cmd.Param2)), int16_t(numberOf(cmd.Param3)));
        gScript_BL_ID_Set = -1;
        Script_Next_Step();
        break;
    case SC_BAUD: {
        // a rate the adapter refused leaves the bus at the old one: the run cannot go on
        const QString refused = port.selectBaudNr(int16_t(numberOf(cmd.Param1)));
        gScript_Baud_Set = -1;
        if (!refused.isEmpty()) {
            Script_Automat_Interface_Failed(21, T(4017) + refused);
            return 0;
        }
        Script_Next_Step();
        break;
    }
    case SC_SCAN_ALL:
        port.scanClick();
        gScript_State = 2;
        Start_Tick = port.now();
        break;
    case SC_MODULE_SELECT: moduleSelect(cmd); break;
    case SC_MODULE_STOP:
    case SC_MODULE_START:
    case SC_MODULE_KIV_STOP:
    case SC_MODULE_KIV_START:
    case SC_WRITE_BL_ID:
    case SC_WRITE_BAUD:
    case SC_WRITE_MODULE_NAME:
    case SC_WRITE_HW_BL:
    case SC_EEPROM_WRITE:
    case SC_EEPROM_READ:
    case SC_FACTORYDATA_WRITE: moduleFrame(cmd); break;
    case SC_WAIT:
        Wait_Time = uint32_t(std::max<int32_t>(numberOf(cmd.Param1), 0));
        gScript_State = 3;
        Start_Tick = port.now();
        break;
    case SC_SHOW_MESSAGE:
        port.showMessage(cmd.Param1);
        // The run may have ended while the message was shown; advancing then would set it going
        // again.
        if (gScript_State == 1)
            Script_Next_Step();
        break;
    case SC_DOWNLOAD: startDownload(cmd); break;
    case SC_CAN_WRITE: canWrite(cmd); break;
    case SC_CAN_READ: canRead(cmd); break;
    case SC_CAN_READ_CF: canReadCf(cmd); break;
    case SC_CAN_RESET:
        port.resetInterface();
        Script_Next_Step();
        break;
    case SC_RESET_SETTINGS: resetSettings(); break;
    default:
        fail(T(2965) + QString::number(cmd.Code) + T(2966) + kCrLf);
        break;
    }
    return 0;
}

void ScriptAutomaton::moduleFrame(Script_Command& cmd)
{
    ScriptRunPort& port = scriptRunPort();
    port.setCanPoll(false);
    QString err;
    if (port.addressModule(err) != 0) {
        fail(err + kCrLf);
        return;
    }
    switch (cmd.Code) {
    case SC_MODULE_STOP: port.send(gMsgUserStop); break;
    case SC_MODULE_START: port.send(gMsgUserStart); break;
    case SC_MODULE_KIV_STOP: port.send(gMsgKivStop); break;
    case SC_MODULE_KIV_START: port.send(gMsgKivStart); break;
    default:
        if (!(port.moduleDataStep ? port.moduleDataStep(cmd) : runModuleDataStep(cmd, User_Value))) {
            // The data step may have ended the run itself, leaving state 0; it must not be ended a
            // second time.
            if (gScript_State != 0)
                Script_Automat_Finished(false);
            return;
        }
        break;
    }
    if (gScript_State != 0) {
        port.setCanPoll(true);
        Script_Next_Step();
    }
}

void ScriptAutomaton::moduleSelect(const Script_Command& cmd)
{
    const int criterion = numberOf(cmd.Param1);
    int found = -1;
    QString detail;
    // The values are tried in order, and the first that matches a module decides. Within one value
    // the last matching row wins: with values 3 and 7 and scanned types 7, 3, 3, row 2 is taken.
    for (const QString& value : cmd.Values) {
        for (int i = 0; i < gModCount && i < int(gScanIdText.size()); ++i) {
            const uint32_t type = scanValue(i) >> 24;
            const QString description = gScanBezeichnung[size_t(i)].trimmed();
            const QString name = gScanModulname[size_t(i)].trimmed();
            bool match = false;
            if (criterion == 0) {
                const auto v = numberValue(value);
                match = v && double(type) == *v;
            } else {
                match = (criterion == 1 ? description : name) == value;
            }
            if (criterion == 2)
                detail = T(2985) + QString::number(type) + T(2986) + description + T(2987) + name;
            if (match)
                found = i;
        }
        if (found >= 0)
            break;
    }
    if (found >= 0) {
        scriptRunPort().selectModuleRow(found);
        Script_Next_Step();
        return;
    }
    // detail describes just the last module looked at, so it is kept for the message only when a
    // single module was scanned.
    if (gModCount != 1)
        detail.clear();
    const QString label = criterion == 0 ? T(2962) : criterion == 1 ? QStringLiteral("Bezeichnung ") : QStringLiteral("Modulname ");
    fail(label + T(2988) + kCrLf + detail + kCrLf);
}

void ScriptAutomaton::startDownload(const Script_Command& cmd)
{
    ScriptRunPort& port = scriptRunPort();
    const bool all = cmd.Param2 == QLatin1String("ALL");
    if (!all && !moduleSelected()) {
        fail(T(3030) + QString::number(gModCount) + T(3031) + kCrLf);
        return;
    }
    // ALL counts upward from the selected row, so with none selected it begins at row 0.
    if (all && !moduleSelected())
        port.selectModuleRow(0);
    QString file = cmd.Param1;
    QString err;
    QString note;
    if (port.startDownload(file, err, note) != 0) {
        fail(T(2963) + cmd.Param1 + kCrLf + err + kCrLf);
        return;
    }
    if (!note.isEmpty())
        logText(note + kCrLf, kScriptBlack);
    gScript_State = 4;
    // Without this the result of an earlier download would be taken for this one at the next tick.
    gScript_Download_Result = 0;
    Start_Tick = port.now();
    if (port.systemWindowLoaded())
        port.clearLog();
    port.enableFlasherButtons(0);
    if (gModCount > 1)
        logText(moduleCountLine(3029, std::max<int>(gModSelected, 0)), kScriptBlack);
}

void ScriptAutomaton::scanWait()
{
    // Non-zero means the scan is still going on; this state has no time limit of its own.
    if (gCanState != 0)
        return;
    if (gModCount >= 1) {
        Script_Next_Step();
        return;
    }
    const Script_Command& cmd = gScript_Commands[size_t(gScript_Step)];
    fail(T(2967) + QString::number(gScript_Step) + QStringLiteral(" (") + quoted(cmd.Text) + T(2989) + kCrLf);
}

void ScriptAutomaton::downloadWait()
{
    ScriptRunPort& port = scriptRunPort();
    const Script_Command& cmd = gScript_Commands[size_t(gScript_Step)];
    switch (gScript_Download_Result) {
    case 1: {
        logText(T(2968) + kCrLf, kScriptGreen);
        // With ALL and three modules, row 0 leads to row 1 and row 1 to row 2; at row 2 the
        // comparison 2 >= 2 ends the step.
        if (cmd.Param2 != QLatin1String("ALL") || gModSelected >= gModCount - 1) {
            Script_Next_Step();
            return;
        }
        const int next = gModSelected + 1;
        logText(moduleCountLine(3032, next), kScriptBlack);
        if (port.systemWindowLoaded()) {
            port.selectModuleRow(next);
            port.clearLog();
        } else {
            gModSelected = int16_t(next);
        }
        QString file = cmd.Param1;
        QString err;
        QString note;
        if (port.startDownload(file, err, note) != 0) {
            fail(T(3033) + cmd.Param1 + kCrLf + err + kCrLf);
            return;
        }
        // Left at 1, the next tick would go on to the following module while this download is
        // still running.
        gScript_Download_Result = 0;
        Start_Tick = port.now();
        return;
    }
    case 2: fail(T(2969) + kCrLf); return;
    default:
        // Having no result is normal while gCanState is non-zero; once it is back at 0 without
        // one, there is nothing left to wait for.
        if (gCanState == 0)
            fail(T(2990) + kCrLf);
        return;
    }
}

void ScriptAutomaton::resetSettings()
{
    ScriptRunPort& port = scriptRunPort();
    // The identifier is restored before the rate is tried, so it is back even when the adapter
    // refuses the rate. The controls get the value in hexadecimal, and message type 2 is passed to
    // them as 1.
    gBlMsgType = gScript_Saved_BL_ID.MsgType;
    gBootloaderID = gScript_Saved_BL_ID.ID;
    gBootloaderNibble = gScript_Saved_BL_ID.Nibble;
    port.blIdToControls(QString::number(uint32_t(gBootloaderID), 16).toUpper(), gBlMsgType > 0 ? 1 : 0, gBootloaderNibble);
    if (const QString refused = port.selectBaudCode(gScript_Saved_Baud); !refused.isEmpty()) {
        gScript_Baud_Set = 1;   // tried: the end does not try again
        Script_Automat_Interface_Failed(21, T(4017) + refused);
        return;
    }
    Script_Next_Step();
}

} // namespace kiv::scripts

int16_t Script_Automat() { return kiv::scripts::scriptAutomaton().tick(); }

void Script_Next_Step()
{
    ++gScript_Step;
    gScript_State = 1;
}
