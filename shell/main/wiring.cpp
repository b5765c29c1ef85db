// Binds the ports of the lower layers to the parts of the program above them.
#include "shell/main/wiring.h"

#include "flasher/system_window_services.h"
#include "projectdb/product_list_port.h"
#include "shell/main/main_caption.h"

namespace kiv::wiring {

namespace {
// Choosing a module type refreshes the main window's title.
void wireProjectDb()
{
    ProductListPort port;
    port.refreshCaption = [] { Refresh_Main_Caption(); };
    setProductListPort(std::move(port));
}
} // namespace

void wireProgram()
{
    wireProjectDb();
    // the flasher menu and the flashing start modes open the real system window
    kiv::flasher::installSystemWindow();
}

} // namespace kiv::wiring
