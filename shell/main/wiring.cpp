// Binds the ports of the lower layers to the parts of the program above them.
#include "shell/main/wiring.h"

#include "flasher/system_window_services.h"

namespace kiv::wiring {

void wireProgram()
{
    // the flasher menu and the flashing start modes open the real system window
    kiv::flasher::installSystemWindow();
}

} // namespace kiv::wiring
