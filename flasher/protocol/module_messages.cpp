/*
 * Decides in one place whether a request may open a box: the caller's quiet flag or either global
 * mode is enough to suppress it.
 */
#include "flasher/protocol/module_messages.h"

#include "records/production_log_record.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"

namespace kiv::protocol {

bool boxesSuppressed(bool quiet)
{
    return quiet || gSilentMode != 0 || gFlashCmdMode != 0;
}

void showModuleError(const QString& text, const QString& title, bool quiet)
{
    if (boxesSuppressed(quiet))
        return;
    kiv::prompt::msgBox(text, kiv::prompt::OkOnly | kiv::prompt::Critical, title);
}

} // namespace kiv::protocol
