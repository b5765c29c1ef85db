// The CAN layer's ports bound to the shell, the production log and the system window.
#include "shell/main/wiring.h"

#include "can/can_access_port.h"
#include "flasher/can_trace.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/system_window/frm_system_show.h"
#include "production/production_log.h"
#include "shell/helpers/batch_exit.h"
#include "shell/shell_globals.h"

#include <QVariant>

namespace kiv::wiring {

void wireCanAccess()
{
    // The lambdas read the globals at the moment of each call, so a mode changed after the wiring
    // is seen without binding again. For the four flags just the value 1 counts as true.
    kiv::can::CanAccessPort p;
    p.traceSent = [](const CAN_Message& msg) { CAN_Trace_Msg(msg, 0); };
    p.flashCmdMode = [] { return gFlashCmdMode == 1; };
    p.silentMode = [] { return gSilentMode == 1; };
    p.moduleSearchActive = [] { return gModuleSearchActive == 1; };
    p.flasherVisible = [] { return gFlasherVisible == 1; };
    p.preExitProcess = [](int16_t code) { PreExitProcess(code, QString()); };
    p.productionExtLog = [](const QString& text) {
        int16_t flag = -1;
        QVariant colour = 9, further = 0;
        // pane lines carry their own line end
        Production_Ext_Log(text.endsWith(QLatin1Char('\n')) ? text : text + QStringLiteral("\r\n"), 255, flag, colour,
                           further);
    };
    // A line end is added where the text lacks one: "abc" becomes "abc\r\n", while "abc\n" goes
    // through unchanged.
    p.productionRichText = [](const QString& text) {
        produktion_richtext_extern(text.endsWith(QLatin1Char('\n')) ? text : text + QStringLiteral("\r\n"), 255);
    };
    // Unlike the two production entries, the text is passed on exactly as given, with no line end
    // added.
    p.systemLog = [](const QString& text) { frmSystem_tbLog_Append(text); };
    // The port is moved away here, so every entry has to be assigned before this call.
    kiv::can::setCanAccessPort(std::move(p));
}

} // namespace kiv::wiring
