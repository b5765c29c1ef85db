// Defaults of the script run port.
#include "scripts/script_run_port.h"

#include "platform/state/port.h"

#include "can/can_access.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/download/flash_start.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/protocol/tick.h"
#include "scripts/script_log.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QLocale>

namespace {

// Returns 0 with value set, or 5 when the user gives up; value is then left as it was.
int16_t userInputDefault(const QString& prompt, double& value)
{
    QString scratch;
    if (gFlashCmdMode == 1) {
        // nobody can answer: the input keeps its value and the run goes on
        Script_Write_Log(LNG_Get_Text(3043) + QStringLiteral(": ") + prompt + QStringLiteral(" => ") +
                             QString::number(value) + QStringLiteral("\r\n"),
                         kScriptBlack, false, scratch);
        return 0;
    }
    while (true) {
        // No text at all means the box was cancelled, which differs from an empty answer: that one
        // leads to the retry question below.
        const std::optional<QString> text = kiv::prompt::inputBox(prompt, LNG_Get_Text(3043), QString());
        if (!text)
            return 5;
        const QString t = text->trimmed();
        bool ok = false;
        // The user's locale is tried first, so 1,5 is read where the comma is the decimal sign.
        // Text it refuses gets a second try with a decimal point.
        double v = QLocale().toDouble(t, &ok);
        if (!ok)
            v = t.toDouble(&ok);
        if (ok && !t.isEmpty()) {
            value = v;
            return 0;
        }
        const int answer = kiv::prompt::msgBox(LNG_Get_Text(t.isEmpty() ? 3044 : 3045),
                                               kiv::prompt::RetryCancel | kiv::prompt::Question, LNG_Get_Text(3043));
        if (answer != kiv::prompt::Retry)
            return 5;
    }
}

// Binds each member except moduleDataStep. An unset std::function throws when called, so that one
// must be tested before use, while the others can be called directly.
ScriptRunPort defaults()
{
    ScriptRunPort p;
    p.systemWindowLoaded = [] { return gFlasherVisible != 0; };
    p.loadSystemWindow = [] {};
    p.blIdToControls = [](const QString&, int16_t, int16_t) {};
    // Without a window the globals stand in for the controls. The hexadecimal text matches what
    // Script_Automat_Start parses back when it saves the identifier for the end of the run.
    p.blIdFromControls = [](int16_t& msgType, QString& hexId, int16_t& nibble) {
        msgType = gBlMsgType;
        hexId = QString::number(uint32_t(gBootloaderID), 16).toUpper();
        nibble = gBootloaderNibble;
        return true;
    };
    p.selectBaudNr = [](int16_t) { return QString(); };
    // The empty text means the rate was taken. Script_Automat_Start treats other text as a refusal
    // and ends the run with code 21.
    p.selectBaudCode = [](int32_t) { return QString(); };
    p.scanClick = [] {};
    p.selectModuleRow = [](int) {};
    p.setCanPoll = [](bool) {};
    p.setScriptTimer = [](bool) {};
    p.disableAllElements = [](bool) {};
    p.clearLog = [] {};
    p.addressModule = [](QString& err) { return Modul_adressieren(gMsgAddress, 1, 1, err); };
    p.send = [](CAN_Message& msg) {
        int16_t budget = 0;
        return CAN_Send_Wait(msg, 0, budget);
    };
    p.read = [](CAN_Message& msg) {
        int16_t channel = 0;
        return CAN_Interface_Read(msg, channel);
    };
    p.resetInterface = [] {
        int16_t channel = 0;
        QString err;
        CAN_Interface_Reset_Complete(channel, err);
    };
    p.startDownload = [](QString& file, QString& err, QString& note) {
        int16_t scriptFlag = 0;
        return Flash_Start_File(file, scriptFlag, err, 1, note);
    };
    p.enableFlasherButtons = [](int16_t mode) { Flasher_Enable_Buttons(mode); };
    p.showMessage = [](const QString& text) {
        // A box would hold up a command-line run until somebody closed it, so the message goes
        // into the run log instead.
        if (gFlashCmdMode == 1) {
            QString scratch;
            Script_Write_Log(QStringLiteral("SHOW_MESSAGE: ") + text + QStringLiteral("\r\n"), kScriptBlack, false, scratch);
            return;
        }
        kiv::prompt::msgBox(text, kiv::prompt::Information, QStringLiteral("SHOW_MESSAGE"));
    };
    p.userInput = userInputDefault;
    // The automaton port is looked up at the moment of the call, so a binding made after these
    // defaults were built is still used.
    p.exitProcess = [](int16_t code, const QString& text) { kiv::automaton::automatonPort().preExitProcess(code, text); };
    p.now = [] { return kiv::protocol::tickMs(); };
    return p;
}

using Slot = kiv::state::PortSlot<ScriptRunPort, defaults>;

} // namespace

void setScriptRunPort(ScriptRunPort port) { Slot::set(std::move(port)); }

ScriptRunPort& scriptRunPort() { return Slot::get(); }
