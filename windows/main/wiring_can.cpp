// The CAN layer's ports bound to the shell, the production log and the system window.
#include "windows/main/wiring.h"

#include "can/adapters/adapter_families.h"
#include "can/can_access_port.h"
#include "can/windows/can_windows_port.h"
#include "windows/system/frm_system.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/menu_vars.h"
#include "shell/windows/window_registry.h"
#include "flasher/can_trace.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/search/module_search.h"
#include "windows/system/frm_system_show.h"
#include "production/production_log.h"
#include "scripts/script_automaton.h"
#include "shell/command_line/command_line.h"
#include "shell/helpers/batch_exit.h"
#include "shell/shell_globals.h"

#include <QVariant>
#include <QWidget>

namespace kiv::wiring {

// The lambdas read the globals when they are called, not when they are bound, so the CAN layer
// sees the current search and flasher state although the port is set once.
void wireCanAccess()
{
    kiv::can::CanAccessPort p;
    p.traceSent = [](const CAN_Message& msg) { CAN_Trace_Msg(msg, 0); };
    p.moduleSearchActive = [] { return gModuleSearchActive == 1; };
    p.flasherVisible = [] { return gFlasherVisible == 1; };
    // A line without a line feed gets one: "abc" goes out as "abc" plus CR LF, while text already
    // ending in a line feed passes unchanged.
    p.productionExtLog = [](const QString& text) {
        int16_t flag = -1;
        QVariant colour = 9, further = 0;
        // pane lines carry their own line end
        Production_Ext_Log(text.endsWith(QLatin1Char('\n')) ? text : text + QStringLiteral("\r\n"), 255, flag, colour,
                           further);
    };
    p.productionRichText = [](const QString& text) {
        produktion_richtext_extern(text.endsWith(QLatin1Char('\n')) ? text : text + QStringLiteral("\r\n"), 255);
    };
    p.systemLog = [](const QString& text) { frmSystem_tbLog_Append(text); };
    // The script run gets the failure first. Only when it returns false does the process end, with
    // code 22 and the exit report followed by the reason.
    p.busFailure = [](const QString& reason) {
        // a script run writes it into its log and log file first
        if (!Script_Automat_Interface_Failed(22, reason))
            PreExitProcess(22, Cmd_Exit_Report(22, QString(), QString()) + QStringLiteral("\r\n") + reason);
    };
    kiv::can::setCanAccessPort(std::move(p));
}

// The system window is looked up on each call, since it may not exist when the port is bound.
void wireCanWindows()
{
    kiv::can::CanWindowsPort p;
    p.flasherVisible = [] { return gFlasherVisible == 1 && kiv::flasher::systemWindow() != nullptr; };
    // Without a system window the result is a null rectangle, so callers must be ready for one.
    p.flasherGeometry = [] { return kiv::flasher::systemWindow() ? kiv::flasher::systemWindow()->frameGeometry() : QRect(); };
    // A row selection without a system window is dropped, not kept for later.
    p.selectSystemBaudRow = [](int row, bool quietly) {
        if (auto* s = kiv::flasher::systemWindow()) {
            if (quietly)
                s->selectBaudRowQuietly(row);
            else
                s->selectBaudRow(row);
        }
    };
    p.setClientConfigOpen = [](int16_t open) { gCanClientConfigOpen = open; };
    kiv::can::setCanWindowsPort(std::move(p));
    // Families without a setup function are skipped, so no empty opener is registered for them.
    for (const kiv::can::AdapterFamily& f : kiv::can::adapterFamilies())
        if (f.showSetup)
            kiv::windows::setWindowOpener(f.setupWindow, {f.showSetup, f.unloadSetup});
}

} // namespace kiv::wiring
