// Default bindings of the send-failure report.
#include "can/can_services.h"
#include "can/batch_exit.h"
#include "flasher/system_window_services.h"
#include "production/production_log.h"
#include "shell/shell_globals.h"

#include <QVariant>

namespace kiv::can {

namespace {
// The flags are read inside the lambdas, at each call, so a later change of a flag is seen without
// binding again. Only the value 1 counts as on.
CanServices defaults()
{
    CanServices s;
    s.flashCmdMode = [] { return gFlashCmdMode == 1; };
    s.silentMode = [] { return gSilentMode == 1; };
    s.moduleSearchActive = [] { return gModuleSearchActive == 1; };
    s.flasherVisible = [] { return gFlasherVisible == 1; };
    s.preExitProcess = [](int16_t code) { PreExitProcess(code, QString()); };
    s.productionExtLog = [](const QString& text) {
        // These variables are made anew for each line, so nothing is carried from one log call to
        // the next.
        int16_t flag = -1;
        QVariant colour = 9, further = 0;
        Production_Ext_Log(text, 255, flag, colour, further);
    };
    s.productionRichText = [](const QString& text) { produktion_richtext_extern(text, 255); };
    s.systemLog = [](const QString& text) { frmSystem_tbLog_Append(text); };
    return s;
}
} // namespace

CanServices& canServices()
{
    static CanServices s = defaults();
    return s;
}

// Assigns into the same static object, so references taken from canServices() stay valid and see
// the defaults again.
void resetCanServices() { canServices() = defaults(); }

} // namespace kiv::can
