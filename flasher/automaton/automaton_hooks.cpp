/*
 * Supplies the table of functions through which the automaton can reach the shell, the adapter
 * layer and the flasher window. The table is built from defaults on first use and handed out by
 * reference, so a replaced member stays in force until the reset.
 */
#include "flasher/automaton/automaton_hooks.h"

#include "can/batch_exit.h"
#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_status.h"
#include "flasher/download/flasher_window.h"
#include "production/production_log.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/path_helpers.h"
#include "shell/shell_globals.h"

namespace kiv::automaton {

namespace {

AutomatonHooks defaults()
{
    AutomatonHooks h;
    h.silentMode = [] { return gSilentMode != 0; };
    h.flashCmdMode = [] { return gFlashCmdMode != 0; };
    h.cmdScriptGiven = [] { return !gCmdScriptFile.isEmpty(); };
    // The range test comes first because a channel of -1 would become a huge index in the cast.
    h.channelOpen = [](int16_t ch) { return ch >= 0 && ch < kCanChannelCount && gCanChannelOpen[size_t(ch)] != 0; };
    h.statusReset = [](int16_t ch, QString& text) { return CAN_Interface_Status_Reset(ch, text); };
    h.resetComplete = [](int16_t ch) {
        QString err;
        CAN_Interface_Reset_Complete(ch, err);
    };
    h.preExitProcess = [](int16_t code, const QString& text) { PreExitProcess(code, text); };
    h.stopStatusText = [](uint8_t s) { return Stop_Status_Text(s); };
    h.scanListUpdate = [](int16_t n) { Scan_List_Update(n); };
    h.writeLog = [](const QString& t) { Flasher_Write_Log(t); };
    h.statusText = [](const QString& t) { Flasher_Status_Text(t); };
    h.scanStatusText = [] { return Scan_Status_Text(); };
    h.listScroll = [] { Flasher_List_Scroll(); };
    h.selectFirstListLine = [] { return false; };
    h.moduleTestReceive = [](const CAN_Message&) {};
    return h;
}

AutomatonHooks& storage()
{
    static AutomatonHooks hooks = defaults();
    return hooks;
}

} // namespace

AutomatonHooks& automatonHooks() { return storage(); }

// Assigns into the same object, so references handed out earlier stay valid and see the defaults
// again.
void resetAutomatonHooks() { storage() = defaults(); }

} // namespace kiv::automaton
