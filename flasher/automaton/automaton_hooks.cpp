#include "flasher/automaton/automaton_hooks.h"

#include "can/can_access.h"

#if __has_include("production/production_log.h")
#include "production/production_log.h"
#define KIV_HAVE_SILENT_MODE 1
#endif
#if __has_include("shell/shell_globals.h")
#include "shell/shell_globals.h"
#define KIV_HAVE_SHELL_GLOBALS 1
#endif
#if __has_include("can/can_globals.h") && __has_include("can/can_status.h")
#include "can/can_globals.h"
#include "can/can_status.h"
#define KIV_HAVE_CAN_STATUS 1
#endif
#if __has_include("shell/helpers/path_helpers.h")
#include "shell/helpers/path_helpers.h"
#define KIV_HAVE_STOP_TEXT 1
#endif
#if __has_include("can/batch_exit.h")
#include "can/batch_exit.h"
#define KIV_HAVE_PRE_EXIT 1
#endif

#include <cstdlib>

namespace kiv::automaton {

namespace {

AutomatonHooks defaults()
{
    AutomatonHooks h;
#ifdef KIV_HAVE_SILENT_MODE
    h.silentMode = [] { return gSilentMode != 0; };
#else
    h.silentMode = [] { return false; };
#endif
#ifdef KIV_HAVE_SHELL_GLOBALS
    h.flashCmdMode = [] { return gFlashCmdMode != 0; };
#else
    h.flashCmdMode = [] { return false; };
#endif
    h.cmdScriptGiven = [] { return false; };
#ifdef KIV_HAVE_CAN_STATUS
    h.channelOpen = [](int16_t ch) { return ch >= 0 && ch < kCanChannelCount && gCanChannelOpen[size_t(ch)] != 0; };
    h.statusReset = [](int16_t ch, QString& text) { return CAN_Interface_Status_Reset(ch, text); };
#else
    h.channelOpen = [](int16_t) { return true; };
    h.statusReset = [](int16_t, QString&) { return int16_t(0); };
#endif
#ifdef KIV_HAVE_CAN_STATUS
    h.resetComplete = [](int16_t ch) {
        QString err;
        CAN_Interface_Reset_Complete(ch, err);
    };
#else
    h.resetComplete = [](int16_t) {};
#endif
#ifdef KIV_HAVE_PRE_EXIT
    h.preExitProcess = [](int16_t code, const QString& text) { PreExitProcess(code, text); };
#else
    h.preExitProcess = [](int16_t code, const QString&) { std::exit(code); };
#endif
#ifdef KIV_HAVE_STOP_TEXT
    h.stopStatusText = [](uint8_t s) { return Stop_Status_Text(s); };
#else
    h.stopStatusText = [](uint8_t s) { return QString::number(s); };
#endif
    h.scanListUpdate = [](int16_t) {};
    h.writeLog = [](const QString&) {};
    h.statusText = [](const QString&) {};
    h.scanStatusText = [] { return QString(); };
    h.listScroll = [] {};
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

void resetAutomatonHooks() { storage() = defaults(); }

} // namespace kiv::automaton
