// The shell services' ports bound to the main window's start-up and exit steps.
#include "windows/main/wiring.h"

#include "shell/helpers/batch_exit_port.h"
#include "windows/main/startup.h"

namespace kiv::wiring {

void wireShell() { kiv::batch::setBatchExitPort({[] { Pre_Exit_Commands(); }}); }

} // namespace kiv::wiring
