/*
 * Binds the automaton's port to the shell, the adapter layer and the flasher window. The port
 * lives in a slot that takes defaults as its template argument; callers fetch it by reference,
 * replace it whole or reset it.
 */
#include "flasher/automaton/automaton_port.h"

#include "platform/state/port.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "can/can_status.h"
#include "flasher/download/flasher_window.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/batch_exit.h"
#include "shell/helpers/path_helpers.h"
#include "records/production_log_record.h"
#include "shell/shell_globals.h"

namespace kiv::automaton {

namespace {

AutomatonPort defaults()
{
    AutomatonPort p;
    // The flags are read at the call, not when the port is built, so a later mode change counts.
    p.silentMode = [] { return gSilentMode != 0; };
    p.flashCmdMode = [] { return gFlashCmdMode != 0; };
    p.cmdScriptGiven = [] { return !gCmdScriptFile.isEmpty(); };
    p.channelOpen = [](int16_t ch) { return ch >= 0 && ch < kCanChannelCount && gCanChannelOpen[size_t(ch)] != 0; };
    p.statusReset = [](int16_t ch, QString& text) { return CAN_Interface_Status_Reset(ch, text); };
    // The error text is dropped here; the port's signature has no way to return it.
    p.resetComplete = [](int16_t ch) {
        QString err;
        CAN_Interface_Reset_Complete(ch, err);
    };
    p.preExitProcess = [](int16_t code, const QString& text) { PreExitProcess(code, text); };
    p.stopStatusText = [](uint8_t s) { return Stop_Status_Text(s); };
    p.scanListUpdate = [](int16_t n) { Scan_List_Update(n); };
    p.writeLog = [](const QString& t) { Flasher_Write_Log(t); };
    p.statusText = [](const QString& t) { Flasher_Status_Text(t); };
    p.scanStatusText = [] { return Scan_Status_Text(); };
    p.listScroll = [] { Flasher_List_Scroll(); };
    p.selectFirstListLine = [] { return false; };      // the system window binds it while loaded
    p.moduleTestReceive = [](const CAN_Message&) {};   // the flasher tools bind the receiver
    return p;
}

using Slot = kiv::state::PortSlot<AutomatonPort, defaults>;

} // namespace

AutomatonPort& automatonPort() { return Slot::get(); }

// Replaces the whole set. A member left empty throws when called, so to change one member, start
// from a copy of automatonPort().
void setAutomatonPort(AutomatonPort port) { Slot::set(std::move(port)); }

void resetAutomatonPort() { Slot::reset(); }

} // namespace kiv::automaton
