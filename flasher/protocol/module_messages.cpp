#include "flasher/protocol/module_messages.h"

#include "shell/prompt/prompt.h"

#if __has_include("production/production_log.h") && __has_include("shell/shell_globals.h")
#include "production/production_log.h"
#include "shell/shell_globals.h"
#define KIV_HAVE_MODE_FLAGS 1
#endif

namespace kiv::protocol {

bool boxesSuppressed(bool quiet)
{
#ifdef KIV_HAVE_MODE_FLAGS
    return quiet || gSilentMode != 0 || gFlashCmdMode != 0;
#else
    return quiet || kiv::prompt::isBatch();
#endif
}

void showModuleError(const QString& text, const QString& title, bool quiet)
{
    if (boxesSuppressed(quiet))
        return;
    kiv::prompt::msgBox(text, kiv::prompt::OkOnly | kiv::prompt::Critical, title);
}

} // namespace kiv::protocol
